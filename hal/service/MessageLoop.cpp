// The main loop: serves the COM calls queued for the main thread, the stop event and the sweep of
// dead clients.
#include "hal/service/CKRNHALQL8872ServiceModule.h"

#include <algorithm>

#include "platform/ole32/local_server.h"
#include "support/log/FuncTrace.h"

namespace {

// The most messages one turn serves before it looks at the stop event again.
constexpr int kMessagesPerTurn = 1000;

} // namespace

void CKRNHALServiceModuleT::RunMessageLoop() {
    CTracedCall trace(*this, u"CKRNHALServiceModuleT::RunMessageLoop");
    m_dwMainLoopThreadId = GetCurrentThreadId();
    m_ullLastSweep = GetTickCount64();
    bool bQuit = false;
    while (!bQuit) {
        if (GetFriendlyName().empty()) {
            std::u16string strName;
            if (ReadDeviceKeyString(u"FriendlyName", strName) == S_OK) {
                std::lock_guard<std::mutex> lock(m_FriendlyNameLock);
                m_Identity.strFriendlyName = strName;
            }
        }
        // Every message queued now is served in this turn: one call per wait would leave queued
        // calls of other clients waiting for the wait's time-out.
        MSG message{};
        for (int i = 0; i < kMessagesPerTurn && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
            if (message.message == WM_QUIT) {
                bQuit = true;
                break;
            }
            DispatchMessageW(&message);
        }
        // The sweep keeps its period whatever input comes: a client that keeps the service busy
        // (a lock that waits, a caller that polls) must not keep a dead client's scanner locked.
        if (m_bSweepRequested || GetTickCount64() - m_ullLastSweep.load() >= kMainLoopWaitMs) {
            SweepDeadClients();
        }
        if (bQuit) {
            break;
        }
        const HANDLE handles[] = {m_hStopEvent, m_ParkedRequests.WakeEvent()};
        const DWORD dwCount = handles[1] != nullptr ? 2 : 1;
        const ULONGLONG ullSinceSweep = GetTickCount64() - m_ullLastSweep.load();
        const DWORD dwToSweep =
            ullSinceSweep < kMainLoopWaitMs ? static_cast<DWORD>(kMainLoopWaitMs - ullSinceSweep) : 0;
        const DWORD dwWait = std::min(dwToSweep, m_ParkedRequests.MillisecondsToNextDue());
        const DWORD dwResult = MsgWaitForMultipleObjects(dwCount, handles, FALSE, dwWait, QS_ALLINPUT);
        if (dwResult == WAIT_OBJECT_0) {
            break;
        }
        // Woken, or a parked time-out has come: the sweep's own time-out is seen next turn.
        if (dwResult == WAIT_OBJECT_0 + 1 || dwResult == WAIT_TIMEOUT) {
            m_ParkedRequests.ServeWaiting();
        }
    }
    // A sweep asked for just before the stop event ended the wait is not left undone.
    if (m_bSweepRequested) {
        SweepDeadClients();
    }
    // Nothing serves what still waits once the loop has ended.
    m_ParkedRequests.Close(CO_E_SERVER_STOPPING);
    m_dwMainLoopThreadId = 0;
}
