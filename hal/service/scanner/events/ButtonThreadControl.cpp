// The start and stop of the service-owned object's button thread, and the state it shares with
// the thread. A thread that does not start or end in time is never killed: it is asked to stop
// and left to finish on its own share of the state, holding its reference to the object (and so
// the object's driver) until it ends.
#include "hal/service/scanner/events/ButtonThreadControl.h"

#include <utility>

#include "hal/service/scanner/CKRNHALScanner.h"
#include "interfaces/ScanLLDControlCodes.h"
#include "support/log/LogLine.h"
#include "support/log/TraceText.h"
#include "support/utilities/MessageWait.h"
#include "support/utilities/ScopedLock.h"

namespace {

// What the thread procedure is handed: its reference to the object and its share of the control.
struct ButtonThreadStart {
    CKRNHALScannerRef scanner;
    std::shared_ptr<ButtonThreadControl> control;
};

// Set only while ButtonThread() runs, so ThisButtonThreadControl() is empty on every other thread.
// The thread finds its own control here even after LeaveButtonThread has emptied m_pButtonThread
// or a later start has put a new control there.
thread_local std::shared_ptr<ButtonThreadControl> t_pButtonThreadControl;

DWORD WINAPI ButtonThreadProc(LPVOID pvStart) {
    // Takes over the block that StartButtonThread released; the object reference and the control
    // share go when this function returns.
    std::unique_ptr<ButtonThreadStart> start(static_cast<ButtonThreadStart*>(pvStart));
    t_pButtonThreadControl = start->control;
    start->scanner->ButtonThread();
    t_pButtonThreadControl.reset();
    return 0;
}

DWORD WaitFor(HANDLE hObject, DWORD dwTimeout, bool bDispatchMessages) {
    return bDispatchMessages ? WaitWithMessageLoop(hObject, dwTimeout)
                             : WaitForSingleObject(hObject, dwTimeout);
}

// Asked after a timed-out wait, to catch a thread that ended just after the timeout.
// ButtonThreadProc returns 0, so its exit code cannot be mistaken for STILL_ACTIVE (259). A failed
// query counts as not active.
bool IsActive(HANDLE hThread) {
    DWORD dwExitCode = 0;
    return GetExitCodeThread(hThread, &dwExitCode) && dwExitCode == STILL_ACTIVE;
}

} // namespace

// Runs when the last holder, object or thread, lets go. Either handle may be null, because Create
// drops a control that got only one of its events.
ButtonThreadControl::~ButtonThreadControl() {
    if (hStopEvent != nullptr) {
        CloseHandle(hStopEvent);
    }
    if (hStartEvent != nullptr) {
        CloseHandle(hStartEvent);
    }
}

std::shared_ptr<ButtonThreadControl> ButtonThreadControl::Create() {
    auto control = std::make_shared<ButtonThreadControl>();
    control->hStopEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    control->hStartEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (control->hStopEvent == nullptr || control->hStartEvent == nullptr) {
        return nullptr;
    }
    return control;
}

std::shared_ptr<ButtonThreadControl> CKRNHALScannerBase::ThisButtonThreadControl() {
    return t_pButtonThreadControl;
}

bool CKRNHALScannerBase::OpenForEvents() {
    return IsOpen();
}

void CKRNHALScannerBase::CloseAfterEvents() {}

// Stays true for a thread that ended by itself, until StopButtonThread closes the handle;
// IsButtonThreadRunning looks at the exit code instead.
bool CKRNHALScannerBase::HasButtonThread() {
    std::lock_guard<std::recursive_mutex> guard(m_ReactionLock);
    return m_hButtonThread != nullptr;
}

bool CKRNHALScannerBase::IsButtonThreadRunning() {
    std::lock_guard<std::recursive_mutex> guard(m_ReactionLock);
    return m_hButtonThread != nullptr && IsActive(m_hButtonThread);
}

// Holds m_ReactionLock through both waits, so other threads that need the lock can be held for up
// to twice kButtonThreadWaitMs. The lock is recursive: a call that comes in on this same thread
// during a wait gets through it and finds m_hButtonThread already set.
void CKRNHALScannerBase::StartButtonThread(bool bDispatchMessages) {
    std::lock_guard<std::recursive_mutex> guard(m_ReactionLock);
    // An object that gave its driver up starts no further thread.
    if (m_hButtonThread != nullptr || !IsBound()) {
        return;
    }
    std::shared_ptr<ButtonThreadControl> control = ButtonThreadControl::Create();
    if (control == nullptr) {
        return;
    }
    OpenForEvents();
    ResetEvent(control->hStopEvent);
    ResetEvent(control->hStartEvent);
    // Set before the thread exists, so a 0 read after the start wait was written since then.
    control->byRunning.store(1);
    m_pButtonThread = control;
    auto start = std::make_unique<ButtonThreadStart>(
        ButtonThreadStart{CKRNHALScannerRef(static_cast<CKRNHALScanner*>(this)), control});
    // The block is passed with get() and released only after success; if no thread is made, the
    // unique_ptr still frees it together with its object reference.
    m_hButtonThread = CreateThread(nullptr, 0, ButtonThreadProc, start.get(), 0, nullptr);
    if (m_hButtonThread == nullptr) {
        m_pButtonThread.reset();
        CloseAfterEvents();
        ReleaseDriver(true);
        return;
    }
    start.release(); // the thread's now
    const DWORD dwStarted = WaitFor(control->hStartEvent, kButtonThreadWaitMs, bDispatchMessages);
    if (dwStarted == WAIT_TIMEOUT && IsActive(m_hButtonThread)) {
        LeaveButtonThread();
        CloseAfterEvents();
        // The thread may still be inside the driver, so it is only marked as released and not
        // unloaded.
        ReleaseDriver(false);
        return;
    }
    // A byte still at 1 means the start held: the handle and the control are kept for
    // StopButtonThread. At 0 the thread gave up, and its end is awaited before the driver may be
    // unloaded.
    if (control->byRunning.load() == 0) {
        const DWORD dwEnded = WaitFor(m_hButtonThread, kButtonThreadWaitMs, bDispatchMessages);
        const bool bEnded = !(dwEnded == WAIT_TIMEOUT && IsActive(m_hButtonThread));
        if (!bEnded) {
            LeaveButtonThread();
        } else {
            CloseHandle(m_hButtonThread);
            m_hButtonThread = nullptr;
            m_pButtonThread.reset();
        }
        CloseAfterEvents();
        ReleaseDriver(bEnded);
    }
}

// Unlike a failed start, a stop does not call ReleaseDriver, so the object can start a button
// thread again later.
void CKRNHALScannerBase::StopButtonThread(bool bDispatchMessages) {
    std::lock_guard<std::recursive_mutex> guard(m_ReactionLock);
    if (m_hButtonThread == nullptr) {
        return;
    }
    SetEvent(m_pButtonThread->hStopEvent);
    const DWORD dwEnded = WaitFor(m_hButtonThread, kButtonThreadWaitMs, bDispatchMessages);
    if (dwEnded == WAIT_TIMEOUT && IsActive(m_hButtonThread)) {
        LeaveButtonThread();
    } else {
        CloseHandle(m_hButtonThread);
        m_hButtonThread = nullptr;
        ResetEvent(m_pButtonThread->hStopEvent);
        m_pButtonThread.reset();
    }
    CloseAfterEvents();
}

// Needs m_hButtonThread and m_pButtonThread to be set. Closing the handle does not end the thread,
// and its own share keeps the events open after the reset here.
void CKRNHALScannerBase::LeaveButtonThread() {
    KRN_LOG_ERROR(*this, u"ButtonThread did not end within %d ms; it is left to finish.",
                  static_cast<int>(kButtonThreadWaitMs));
    // The stop event stays set: the thread ends at its next wait, whenever it comes to it.
    SetEvent(m_pButtonThread->hStopEvent);
    CloseHandle(m_hButtonThread);
    m_hButtonThread = nullptr;
    m_pButtonThread.reset();
}

// The driver's code may be unloaded only when no button thread can still be running in it;
// otherwise just the flag is set.
void CKRNHALScannerBase::ReleaseDriver(bool bThreadEnded) {
    m_bDriverReleased.store(true);
    if (bThreadEnded) {
        m_LLD.Unload();
    }
}

bool CKRNHALScannerBase::OpenButtonConnection(void** ppvDevHandle) {
    CComBSTR bstrPath(m_strDevicePath.c_str());
    SIZE_T stSize = sizeof(*ppvDevHandle);
    CComBSTR bstrResult;
    // The driver call is made outside m_ObjectLock, which guards only the flag, so a slow open
    // does not hold up ButtonConnectionOpen().
    const bool bOpened = m_LLD.Control(nullptr, LLD_CC_OPEN_SCANNER, bstrPath, nullptr, nullptr, 0,
                                       ppvDevHandle, &stSize, bstrResult);
    CScopedLock lock(&m_ObjectLock);
    m_bOpen = bOpened;
    return bOpened;
}

bool CKRNHALScannerBase::CloseButtonConnection(void* pvDevHandle) {
    CComBSTR bstrResult;
    const bool bClosed = m_LLD.Control(pvDevHandle, LLD_CC_CLOSE_SCANNER, nullptr, nullptr, nullptr, 0,
                                       nullptr, nullptr, bstrResult);
    CScopedLock lock(&m_ObjectLock);
    // Cleared even when the driver reports a failed close; only the return value tells of the
    // failure.
    m_bOpen = false;
    return bClosed;
}

bool CKRNHALScannerBase::ButtonConnectionOpen() {
    CScopedLock lock(&m_ObjectLock);
    return m_bOpen;
}
