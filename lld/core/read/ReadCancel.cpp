// A cancel that comes while a Read runs. The Read holds its handle, so the cancel cannot run as a
// call of its own; the device table hands it to the scanner object instead, which only notes it
// and wakes the Read's pause. The Read itself, on its own thread, looks at the request at each of
// its steps, stops there, and ends the job with the cancel's own steps, so that no two calls ever
// work on the object at once. A Read whose engine ended the job before it saw the request (the
// last sheet's end, a jam) keeps its result and chunk: the cancel then has nothing to do.
#include "lld/core/scanner/EngineLLD.h"
#include "support/log/LogLine.h"
#include "support/utilities/MessageWait.h"

void CKRNEngineLLD::RequestCancel() {
    m_bCancelRequested.store(true);
    if (m_hCancelEvent != nullptr) {
        SetEvent(m_hCancelEvent);
    }
}

void CKRNEngineLLD::TakeCancelRequest() {
    m_bCancelRequested.store(false);
    if (m_hCancelEvent != nullptr) {
        ResetEvent(m_hCancelEvent);
    }
}

LLDError CKRNEngineLLD::EndCanceledRead(LLDError lRead, SIZE_T* pstActualSizeOut, DWORD* pdwBoundary) {
    if (m_ulStatus < ScannerState::Locked) {
        return lRead; // not locked: the Read refused at once, and there is no job to end
    }
    if (lRead != LLD_SCAN_CANCELED && m_dwNextBoundary == kBoundaryJobEnd) {
        // The Read did not stop for the cancel and ended the job itself: its result and chunk
        // stand, and the cancel, as one right after the Read, finds nothing to do.
        KRN_LOG_INFO(*this, u"Cancel operation no work to do, m_ulStatus is %d",
                     static_cast<int>(m_ulStatus));
        return lRead;
    }
    KRN_LOG_INFO(*this, u"Read canceled, m_ulStatus is %d", static_cast<int>(m_ulStatus));
    // Whatever the Read had got so far belongs to the job the caller gave up.
    *pstActualSizeOut = 0;
    EndJobForCancel();
    *pdwBoundary = kBoundaryJobEnd;
    return LLD_SCAN_CANCELED;
}

void CKRNEngineLLD::PauseForCancel(DWORD dwMilliseconds) {
    if (m_hCancelEvent != nullptr) {
        WaitWithMessageLoop(m_hCancelEvent, dwMilliseconds);
        return;
    }
    // Without the event (it could not be made) the pause still dispatches messages, on an event
    // of its own that nobody sets.
    HANDLE hPause = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (hPause == nullptr) {
        Sleep(dwMilliseconds);
        return;
    }
    WaitWithMessageLoop(hPause, dwMilliseconds);
    CloseHandle(hPause);
}
