// What the button thread and its scanner object share: the stop event, the start event (both
// unnamed, auto-reset, made unsignalled) and the running byte. The object and the thread each hold
// the control, so a thread that did not end in time and was left keeps its events valid until
// it ends.
#pragma once

#include <atomic>
#include <memory>

#include "platform/win32.h"

struct ButtonThreadControl {
    ButtonThreadControl() = default;
    ButtonThreadControl(const ButtonThreadControl&) = delete;
    ButtonThreadControl& operator=(const ButtonThreadControl&) = delete;
    ~ButtonThreadControl();

    // Both events made; empty when either could not be.
    static std::shared_ptr<ButtonThreadControl> Create();

    HANDLE hStopEvent = nullptr;
    HANDLE hStartEvent = nullptr;
    std::atomic<BYTE> byRunning{0};
};

// The time the start waits for the thread's start and the stop for its end.
inline constexpr DWORD kButtonThreadWaitMs = 60000;
// The poll period, and the pause after a button event was set.
inline constexpr DWORD kButtonPollMs = 250;
inline constexpr DWORD kButtonPauseAfterEventMs = 2000;
// The model key under HKLM "Software\Morvaleen\" that holds the button switches.
inline constexpr WCHAR kButtonModelKey[] = u"QL8872";
