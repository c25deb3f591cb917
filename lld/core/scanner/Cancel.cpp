// The cancel of a job: CancelOperation and its steps, and a cancel that comes while a Read runs.
// The Read holds its handle, so such a cancel cannot run as a call of its own; the device table
// hands it to the scanner object instead, which only notes it and wakes the Read's pause. The
// Read itself, on its own thread, looks at the request at each of its steps, stops there, and
// ends the job with the cancel's own steps, so that no two calls ever work on the object at once.
// A Read whose engine ended the job before it saw the request (the last sheet's end, a jam) keeps
// its result and chunk: the cancel then has nothing to do.
#include "interfaces/ScanLLDResults.h"
#include "lld/core/scanner/EngineLLD.h"
#include "support/log/LogLine.h"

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

LLDError CKRNEngineLLD::CancelOperation() {
    if (m_ulStatus != ScannerState::Scanning && m_lPendingPageCondition == LLD_SUCCESS) {
        KRN_LOG_INFO(*this, u"Cancel operation no work to do, m_ulStatus is %d",
                     static_cast<int>(m_ulStatus));
        return LLD_SUCCESS;
    }
    return EndJobForCancel();
}

LLDError CKRNEngineLLD::EndJobForCancel() {
    m_lPendingPageCondition = LLD_SUCCESS;
    m_ulStatus = ScannerState::Locked;
    m_dwNextBoundary = kBoundaryJobEnd;
    FlushKeyEvents();
    SetDeviceTimeout(m_dwCancelTimeout);
    m_EngineScanner.ReleaseUnit();
    if (!m_EngineScanner.SetWindow(nullptr)) {
        const LLDError lError = m_EngineScanner.InterpretSenseData(m_EngineScanner.GetLastSense());
        KRN_LOG_ERROR(*this, u"CancelOperation failed because m_EngineScanner.ReleaseUnit(1) failed with %d",
                      lError);
        return lError;
    }
    return LLD_SUCCESS;
}
