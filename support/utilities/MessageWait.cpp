// WaitWithMessageLoop and DispatchQueuedMessages.
#include "support/utilities/MessageWait.h"

#include "platform/win32.h"

// Waits on a handle while serving the thread's window messages, or serves them with no wait at
// all. The wait returns for anything but queued input; on input it empties the queue, takes the
// time spent off the time-out and waits again. The separate turn is bounded by a message count.
DWORD WaitWithMessageLoop(HANDLE hEvent, DWORD dwTimeout) {
    DWORD dwLastTick = GetTickCount();
    for (;;) {
        const DWORD dwResult = MsgWaitForMultipleObjects(1, &hEvent, FALSE, dwTimeout, QS_ALLINPUT);
        if (dwResult != WAIT_OBJECT_0 + 1) {
            return dwResult;
        }
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (dwTimeout != INFINITE && dwTimeout != 0) {
            const DWORD dwNow = GetTickCount();
            const DWORD dwElapsed = dwNow - dwLastTick;
            dwLastTick = dwNow;
            // With 1000 left and 300 spent, 700 remain; the unsigned difference holds across a
            // tick-count wrap.
            dwTimeout = dwElapsed < dwTimeout ? dwTimeout - dwElapsed : 50;
        }
    }
}

int DispatchQueuedMessages() {
    platform::RunMessagePumpHook();
    int iDispatched = 0;
    MSG msg;
    // The count is tested first, so no message is removed and then left undispatched.
    while (iDispatched < kMaxMessagesPerTurn && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // The loop that owns the thread ends on it; a turn further down only hands it on.
            PostMessageW(msg.hwnd, WM_QUIT, msg.wParam, msg.lParam);
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        ++iDispatched;
    }
    return iDispatched;
}
