// The registry of message-only windows (see platform::CreateMessageWindow in messages.h).
#pragma once

#include "platform/user32/messages.h"
#include "platform/winapi/types.h"

namespace platform {

struct MessageWindow {
    WNDPROC procedure;
    DWORD ownerThreadId;
};

// False (ERROR_INVALID_WINDOW_HANDLE) for a window that does not exist.
bool FindMessageWindow(HWND window, MessageWindow* found);

// A thread's windows end with it.
void DestroyThreadWindows(DWORD threadId);

} // namespace platform
