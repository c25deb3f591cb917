#include "support/utilities/MessageWait.h"

#include "platform/win32.h"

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
            dwTimeout = dwElapsed < dwTimeout ? dwTimeout - dwElapsed : 50;
        }
    }
}
