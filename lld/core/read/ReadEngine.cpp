// Read: one chunk of a scan job per call. The first Read of a job prepares the device; every Read
// then hands the page engine the caller's buffer, counts the lines, describes the chunk in its
// metadata and applies a control sheet at the end of a page. Errors raised on the way end the job.
#include "interfaces/ScanLLDResults.h"
#include "lld/core/scanner/EngineLLD.h"
#include "support/log/FuncTrace.h"
#include "support/log/LogLine.h"

namespace {

constexpr DWORD kFilledUnknown = 0xFFFFFF;

unsigned Bits(const void* pValue) {
    return static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(pValue));
}

} // namespace

const WindowDescriptor& CKRNEngineLLD::DescriptorInUse(int iSide) {
    return *m_Settings.GetWindowDescription(false, m_Job.abSecondWindow[iSide]);
}

LLDError CKRNEngineLLD::EndJob(DWORD* pdwBoundary, LLDError lCode) {
    *pdwBoundary = kBoundaryJobEnd;
    m_dwNextBoundary = kBoundaryJobEnd;
    if (StoppedForCancel(lCode)) {
        return lCode; // the cancel's own steps end the job
    }
    FlushKeyEvents();
    m_ulStatus = ScannerState::Locked;
    m_EngineScanner.SetWindow(nullptr);
    return lCode;
}

void CKRNEngineLLD::ClearSheetProgress() {
    m_Job.abSideDone[kFrontSide] = false;
    m_Job.abSideDone[kBackSide] = false;
    m_Job.bSideSwitch = false;
    m_Job.bDeferredPending = false;
    m_Job.bEndAtNextRead = false;
    m_lPendingPageCondition = LLD_SUCCESS;
    m_Job.aullBytesRead[kFrontSide] = 0;
    m_Job.aullBytesRead[kBackSide] = 0;
    m_Job.abyPartLine[kFrontSide].clear();
    m_Job.abyPartLine[kBackSide].clear();
    m_Job.lRestartCode = LLD_SUCCESS;
    m_Job.bNeedStatus = true;
}

bool CKRNEngineLLD::RestartScan(DWORD* pdwBoundary, LLDError* plResult) {
    ClearSheetProgress();
    if (!m_EngineScanner.Scan()) {
        *plResult = EndJob(pdwBoundary, LLD_NO_PAPER_AFTER_SHEET);
        return true;
    }
    DWORD dwFilled = 0;
    if (m_Settings.m_byManualFeed != 0) {
        // These returns leave the job open, and the caller's boundary as it was.
        bool bPaper = false;
        BYTE bySize = 0;
        if (!m_EngineScanner.ReadDocument(&bPaper, &bySize)) {
            const LLDError lSense = FailedCommandError();
            *plResult = lSense == LLD_NO_PAPER ? LLD_NO_PAPER_AFTER_SHEET : lSense;
            return true;
        }
        if (!bPaper && WaitForDataBuffer(0, &dwFilled, nullptr, nullptr) != LLD_SUCCESS &&
            (dwFilled == 0 || dwFilled == kFilledUnknown)) {
            // The caller learns that the feeder waits for a sheet; the scan stays started, so
            // the next Read goes on with the sheet put in.
            *pdwBoundary = kBoundarySheetEnd;
            *plResult = LLD_FEEDER_EMPTY;
            return true;
        }
        return false;
    }
    const LLDError lWait = WaitForDataBuffer(kDataBufferTimeout, &dwFilled, nullptr, nullptr);
    if (lWait != LLD_SUCCESS) {
        *plResult = EndJob(pdwBoundary, lWait);
        return true;
    }
    if (dwFilled == 0 || dwFilled == kFilledUnknown) {
        *plResult = EndJob(pdwBoundary, dwFilled == 0 ? LLD_NO_PAPER_AFTER_SHEET : LLD_FEEDER_EMPTY);
        return true;
    }
    return false;
}

LLDError CKRNEngineLLD::Read(BYTE* pbyBufferOut, SIZE_T* pstActualSizeOut, BSTR* pstrMetaOut,
                             DWORD* pdwBoundary) {
    LLDError lResult = LLD_SUCCESS;
    // Read by the trace's exit line, so declared before it.
    DWORD dwActualSize = 0;
    CFuncTraceHolder trace(BeginFuncTrace(*this, u"Read"));
    if (trace && IsTracingData(*this)) {
        trace->SetReturnInt(
            reinterpret_cast<const int*>(&lResult),
            u"pbyBufferOut = 0x%X, pstActualSizeOut = 0x%X, pstrMetaOut = 0x%X, pdwBoundary = 0x%X",
            Bits(pbyBufferOut), Bits(pstActualSizeOut), Bits(pstrMetaOut), Bits(pdwBoundary));
    }
    *pstrMetaOut = nullptr;
    if (m_ulStatus < ScannerState::Locked) {
        KRN_LOG_ERROR(*this, u"Read failed because m_ulStatus is %d", static_cast<int>(m_ulStatus));
        lResult = LLD_WRONG_SEQUENCE;
        return lResult;
    }
    try {
        lResult = ReadChunk(pbyBufferOut, pstActualSizeOut, pstrMetaOut, pdwBoundary);
    } catch (const ScanJobError& error) {
        m_dwNextBoundary = kBoundaryJobEnd;
        *pdwBoundary = kBoundaryJobEnd;
        *pstActualSizeOut = 0;
        lResult = error.lCode;
        // A Read stopped for a cancel leaves the device to the cancel's own steps.
        if (!StoppedForCancel(error.lCode)) {
            FlushKeyEvents();
            m_ulStatus = ScannerState::Locked;
            SetDeviceTimeout(m_dwDeviceTimeout);
            m_EngineScanner.ReleaseUnit();
        }
    }
    if (trace && IsTracingData(*this)) {
        dwActualSize = static_cast<DWORD>(*pstActualSizeOut);
        trace->AddOutParams(u"*pbyBufferOut = %d", pbyBufferOut, TraceParamByte, u"*pstActualSizeOut = %d",
                            &dwActualSize, TraceParamDword, u"*pstrMetaOut = \r\n%s\r\n", pstrMetaOut,
                            TraceParamTextPointer, u"*pdwBoundary = %d", pdwBoundary, TraceParamDword,
                            nullptr);
    }
    return lResult;
}

LLDError CKRNEngineLLD::ReadChunk(BYTE* pbyBufferOut, SIZE_T* pstActualSizeOut, BSTR* pstrMetaOut,
                                  DWORD* pdwBoundary) {
    if (m_dwNextBoundary == kBoundaryJobEnd) {
        m_Job.dwSideEndCount = 1;
        m_Job.dwPageNumber = 1;
        const LLDError lPrepare = PrepareScan();
        if (StoppedForCancel(lPrepare)) {
            throw ScanJobError{lPrepare};
        }
        if (lPrepare != LLD_SUCCESS) {
            LogError(u"Read failed because PrepareScan() failed");
            throw ScanJobError{lPrepare};
        }
        m_Job.aullBytesReadCopy[kFrontSide] = 0;
        m_Job.aullBytesReadCopy[kBackSide] = 0;
    }
    const bool bSheetBoundary =
        m_dwNextBoundary != kBoundaryInsideSide && m_dwNextBoundary != kBoundarySideEnd;
    if ((bSheetBoundary || m_Job.bEndAtNextRead) && m_Job.bDeferredPending) {
        const LLDError lDeferred = m_lPendingPageCondition;
        m_Job.bDeferredPending = false;
        m_Job.bEndAtNextRead = false;
        m_lPendingPageCondition = LLD_SUCCESS;
        throw ScanJobError{lDeferred};
    }
    if (bSheetBoundary) {
        m_Job.aullLinesDelivered[kFrontSide] = 0;
        m_Job.aullLinesDelivered[kBackSide] = 0;
    }
    if (m_Job.lRestartCode != LLD_SUCCESS) {
        LLDError lRestart = LLD_SUCCESS;
        if (RestartScan(pdwBoundary, &lRestart)) {
            *pstActualSizeOut = 0;
            return lRestart;
        }
    }
    *pdwBoundary = m_dwNextBoundary;
    if (*pdwBoundary == kBoundarySheetEnd) {
        ++m_Job.dwPageNumber;
    }
    const LLDError lResult = ReadImageBlock(pbyBufferOut, pstActualSizeOut, pdwBoundary);
    // A cancel that came meanwhile ends the job now, unless the engine has ended it already with a
    // result of its own (the last sheet's end, a jam): that result and its chunk stand, and the
    // cancel finds nothing left to do.
    const bool bEndedByEngine = *pdwBoundary == kBoundaryJobEnd && !StoppedForCancel(lResult);
    if (CancelRequested() && !bEndedByEngine) {
        throw ScanJobError{LLD_SCAN_CANCELED};
    }
    m_dwNextBoundary = *pdwBoundary;
    const int iSide = m_Job.iCurrentSide;
    if (DescriptorInUse(iSide).byCompressionType == 0 && m_Job.adwBytesPerLine[iSide] != 0) {
        m_Job.aullLinesDelivered[iSide] += *pstActualSizeOut / m_Job.adwBytesPerLine[iSide];
    }
    if (!GenerateMetaData(static_cast<DWORD>(*pstActualSizeOut), *pdwBoundary != kBoundaryInsideSide,
                          pstrMetaOut, m_Settings.GetSelectedSettingsString(), iSide == kBackSide)) {
        LogError(u"Read failed because GenerateMetaData() failed");
        // The job ends as for every raised error. A Read the engine failed keeps the engine's
        // code, though: it names what the device did, which 0x8002 would pass off as the
        // driver's own failure.
        throw ScanJobError{lResult != LLD_SUCCESS ? lResult : LLD_DRIVER_FAILURE};
    }
    if (*pdwBoundary >= kBoundarySheetEnd) {
        UpdateSettingsAfterPage();
    }
    m_bstrMetadata.Empty();
    m_bstrMetadata.Attach(SysAllocStringLen(*pstrMetaOut, SysStringLen(*pstrMetaOut)));
    return lResult;
}
