// Read: one chunk of a scan job per call. The first Read of a job prepares the device; every Read
// then hands the page engine the caller's buffer, counts the lines, describes the chunk in its
// metadata and applies a control sheet at the end of a page. Errors raised on the way end the job.
#include "interfaces/ScanLLDResults.h"
#include "lld/core/read/ScanJob.h"
#include "support/log/FuncTrace.h"
#include "support/log/LogLine.h"

namespace {

constexpr DWORD kFilledUnknown = 0xFFFFFF;

unsigned Bits(const void* pValue) {
    return static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(pValue));
}

} // namespace

const WindowDescriptor& CScanJob::DescriptorInUse(int iSide) {
    return *m_Settings.GetWindowDescription(false, m_State.abSecondWindow[iSide]);
}

LLDError CScanJob::EndJob(DWORD* pdwBoundary, LLDError lCode) {
    *pdwBoundary = kBoundaryJobEnd;
    m_Host.SetNextBoundary(kBoundaryJobEnd);
    if (StoppedForCancel(lCode)) {
        return lCode; // the cancel's own steps end the job
    }
    m_Host.FlushKeyEvents();
    m_Host.SetState(ScannerState::Locked);
    m_EngineScanner.SetWindow(nullptr);
    return lCode;
}

void CScanJob::ClearSheetProgress() {
    m_State.abSideDone[kFrontSide] = false;
    m_State.abSideDone[kBackSide] = false;
    m_State.bSideSwitch = false;
    m_State.bDeferredPending = false;
    m_State.bEndAtNextRead = false;
    m_Host.SetPendingPageCondition(LLD_SUCCESS);
    m_State.aullBytesRead[kFrontSide] = 0;
    m_State.aullBytesRead[kBackSide] = 0;
    m_State.abyPartLine[kFrontSide].clear();
    m_State.abyPartLine[kBackSide].clear();
    m_State.lRestartCode = LLD_SUCCESS;
    m_State.bNeedStatus = true;
}

bool CScanJob::RestartScan(DWORD* pdwBoundary, LLDError* plResult) {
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

LLDError CScanJob::Read(BYTE* pbyBufferOut, SIZE_T* pstActualSizeOut, BSTR* pstrMetaOut, DWORD* pdwBoundary) {
    LLDError lResult = LLD_SUCCESS;
    // Read by the trace's exit line, so declared before it.
    DWORD dwActualSize = 0;
    CTracedCall trace(m_Log, u"Read", TraceDetail::WithData, ReturnsInt(&lResult),
                      u"pbyBufferOut = 0x%X, pstActualSizeOut = 0x%X, pstrMetaOut = 0x%X, pdwBoundary = 0x%X",
                      Bits(pbyBufferOut), Bits(pstActualSizeOut), Bits(pstrMetaOut), Bits(pdwBoundary));
    *pstrMetaOut = nullptr;
    if (m_Host.State() < ScannerState::Locked) {
        KRN_LOG_ERROR(m_Log, u"Read failed because m_ulStatus is %d", static_cast<int>(m_Host.State()));
        lResult = LLD_WRONG_SEQUENCE;
        return lResult;
    }
    try {
        lResult = ReadChunk(pbyBufferOut, pstActualSizeOut, pstrMetaOut, pdwBoundary);
    } catch (const ScanJobError& error) {
        m_Host.SetNextBoundary(kBoundaryJobEnd);
        *pdwBoundary = kBoundaryJobEnd;
        *pstActualSizeOut = 0;
        lResult = error.lCode;
        // A Read stopped for a cancel leaves the device to the cancel's own steps.
        if (!StoppedForCancel(error.lCode)) {
            m_Host.FlushKeyEvents();
            m_Host.SetState(ScannerState::Locked);
            m_Host.SetDeviceTimeout(m_Host.DeviceTimeout());
            m_EngineScanner.ReleaseUnit();
        }
    }
    if (trace && IsTracingData(m_Log)) {
        dwActualSize = static_cast<DWORD>(*pstActualSizeOut);
        trace->AddOutParams(u"*pbyBufferOut = %d", pbyBufferOut, TraceParamByte, u"*pstActualSizeOut = %d",
                            &dwActualSize, TraceParamDword, u"*pstrMetaOut = \r\n%s\r\n", pstrMetaOut,
                            TraceParamTextPointer, u"*pdwBoundary = %d", pdwBoundary, TraceParamDword,
                            nullptr);
    }
    return lResult;
}

void CScanJob::StartJob() {
    m_State.dwSideEndCount = 1;
    m_State.dwPageNumber = 1;
    const LLDError lPrepare = m_Host.PrepareScan();
    if (StoppedForCancel(lPrepare)) {
        throw ScanJobError{lPrepare};
    }
    if (lPrepare != LLD_SUCCESS) {
        LogError(u"Read failed because PrepareScan() failed");
        throw ScanJobError{lPrepare};
    }
    m_State.aullBytesReadCopy[kFrontSide] = 0;
    m_State.aullBytesReadCopy[kBackSide] = 0;
}

void CScanJob::RaiseDeferredCondition(bool bSheetBoundary) {
    if (!(bSheetBoundary || m_State.bEndAtNextRead) || !m_State.bDeferredPending) {
        return;
    }
    const LLDError lDeferred = m_Host.PendingPageCondition();
    m_State.bDeferredPending = false;
    m_State.bEndAtNextRead = false;
    m_Host.SetPendingPageCondition(LLD_SUCCESS);
    throw ScanJobError{lDeferred};
}

LLDError CScanJob::ReadChunk(BYTE* pbyBufferOut, SIZE_T* pstActualSizeOut, BSTR* pstrMetaOut,
                             DWORD* pdwBoundary) {
    if (m_Host.NextBoundary() == kBoundaryJobEnd) {
        StartJob();
    }
    const bool bSheetBoundary =
        m_Host.NextBoundary() != kBoundaryInsideSide && m_Host.NextBoundary() != kBoundarySideEnd;
    RaiseDeferredCondition(bSheetBoundary);
    if (bSheetBoundary) {
        m_State.aullLinesDelivered[kFrontSide] = 0;
        m_State.aullLinesDelivered[kBackSide] = 0;
    }
    if (m_State.lRestartCode != LLD_SUCCESS) {
        LLDError lRestart = LLD_SUCCESS;
        if (RestartScan(pdwBoundary, &lRestart)) {
            *pstActualSizeOut = 0;
            return lRestart;
        }
    }
    *pdwBoundary = m_Host.NextBoundary();
    if (*pdwBoundary == kBoundarySheetEnd) {
        ++m_State.dwPageNumber;
    }
    const LLDError lResult = ReadImageBlock(pbyBufferOut, pstActualSizeOut, pdwBoundary);
    // A cancel that came meanwhile ends the job now, unless the engine has ended it already with a
    // result of its own (the last sheet's end, a jam): that result and its chunk stand, and the
    // cancel finds nothing left to do.
    const bool bEndedByEngine = *pdwBoundary == kBoundaryJobEnd && !StoppedForCancel(lResult);
    if (m_Host.CancelRequested() && !bEndedByEngine) {
        throw ScanJobError{LLD_SCAN_CANCELED};
    }
    m_Host.SetNextBoundary(*pdwBoundary);
    DeliverChunk(lResult, pstActualSizeOut, pstrMetaOut, pdwBoundary);
    return lResult;
}

void CScanJob::DeliverChunk(LLDError lResult, const SIZE_T* pstActualSizeOut, BSTR* pstrMetaOut,
                            const DWORD* pdwBoundary) {
    const int iSide = m_State.iCurrentSide;
    if (DescriptorInUse(iSide).byCompressionType == 0 && m_State.adwBytesPerLine[iSide] != 0) {
        m_State.aullLinesDelivered[iSide] += *pstActualSizeOut / m_State.adwBytesPerLine[iSide];
    }
    if (!m_Host.GenerateMetaData(static_cast<DWORD>(*pstActualSizeOut), *pdwBoundary != kBoundaryInsideSide,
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
    m_Host.KeepMetadata(*pstrMetaOut);
}
