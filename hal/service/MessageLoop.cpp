// The main loop: serves the COM calls queued for the main thread, the stop event and the sweep of
// dead clients.
#include "hal/service/CKRNHALQL8872ServiceModule.h"

#include "support/log/FuncTrace.h"

namespace {

// The most messages one turn serves before it looks at the stop event again.
constexpr int kMessagesPerTurn = 1000;

} // namespace

void CKRNHALServiceModuleT::RunMessageLoop() {
    CFuncTraceHolder trace(BeginFuncTrace(*this, u"CKRNHALServiceModuleT::RunMessageLoop"));
    m_dwMainLoopThreadId = GetCurrentThreadId();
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
        if (m_bSweepRequested) {
            SweepDeadClients();
        }
        if (bQuit) {
            break;
        }
        const DWORD dwWait = MsgWaitForMultipleObjects(1, &m_hStopEvent, FALSE, kMainLoopWaitMs, QS_ALLINPUT);
        if (dwWait == WAIT_OBJECT_0) {
            break;
        }
        if (dwWait == WAIT_TIMEOUT) {
            SweepDeadClients();
        }
    }
    // A sweep asked for just before the stop event ended the wait is not left undone.
    if (m_bSweepRequested) {
        SweepDeadClients();
    }
    m_dwMainLoopThreadId = 0;
}
