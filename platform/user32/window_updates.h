// Drawing control of window records: one window of the desktop at a time may have its drawing
// suspended (LockWindowUpdate), and invalidation is counted so that a caller can tell that a
// window was asked to redraw.
#pragma once

#include "platform/user32/window_records.h"

// Locks hWndLock; null ends the lock. FALSE while another window holds it, or for a window
// that does not exist.
BOOL LockWindowUpdate(HWND hWndLock);
BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);

namespace platform {

// The window whose drawing is suspended, or null.
HWND LockedWindow();
// How often the window was invalidated since it was made.
unsigned WindowInvalidations(HWND window);

} // namespace platform
