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
    *pdwBoundary = 6;
    m_dwNextBoundary = 6;
    FlushKeyEvents();
    m_ulStatus = 2;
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
            *pdwBoundary = 3;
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
    if (m_ulStatus < 2) {
        KRN_LOG_ERROR(*this, u"Read failed because m_ulStatus is %d", static_cast<int>(m_ulStatus));
        lResult = LLD_WRONG_SEQUENCE;
        return lResult;
    }
    try {
        lResult = ReadChunk(pbyBufferOut, pstActualSizeOut, pstrMetaOut, pdwBoundary);
    } catch (const ScanJobError& error) {
        m_dwNextBoundary = 6;
        *pdwBoundary = 6;
        FlushKeyEvents();
        *pstActualSizeOut = 0;
        m_ulStatus = 2;
        SetDeviceTimeout(m_dwDeviceTimeout);
        m_EngineScanner.ReleaseUnit();
        lResult = error.lCode;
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
    if (m_dwNextBoundary == 6) {
        m_Job.dwSideEndCount = 1;
        m_Job.dwPageNumber = 1;
        const LLDError lPrepare = PrepareScan();
        if (lPrepare != LLD_SUCCESS) {
            LogError(u"Read failed because PrepareScan() failed");
            throw ScanJobError{lPrepare};
        }
        m_Job.aullBytesReadCopy[kFrontSide] = 0;
        m_Job.aullBytesReadCopy[kBackSide] = 0;
    }
    const bool bSheetBoundary = m_dwNextBoundary != 1 && m_dwNextBoundary != 2;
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
        m_Job.aullLineBytesOver[kFrontSide] = 0;
        m_Job.aullLineBytesOver[kBackSide] = 0;
    }
    if (m_Job.lRestartCode != LLD_SUCCESS) {
        LLDError lRestart = LLD_SUCCESS;
        if (RestartScan(pdwBoundary, &lRestart)) {
            *pstActualSizeOut = 0;
            return lRestart;
        }
    }
    *pdwBoundary = m_dwNextBoundary;
    if (*pdwBoundary == 3) {
        ++m_Job.dwPageNumber;
    }
    const LLDError lResult = ReadImageBlock(pbyBufferOut, pstActualSizeOut, pdwBoundary);
    m_dwNextBoundary = *pdwBoundary;
    const int iSide = m_Job.iCurrentSide;
    if (DescriptorInUse(iSide).byCompressionType == 0 && m_Job.adwBytesPerLine[iSide] != 0) {
        // A short read of data that trail the host may end inside a line: its bytes count
        // towards the line the next chunk completes.
        const std::uint64_t ullBytes = m_Job.aullLineBytesOver[iSide] + *pstActualSizeOut;
        m_Job.aullLinesDelivered[iSide] += ullBytes / m_Job.adwBytesPerLine[iSide];
        m_Job.aullLineBytesOver[iSide] = ullBytes % m_Job.adwBytesPerLine[iSide];
    }
    if (!GenerateMetaData(static_cast<DWORD>(*pstActualSizeOut), *pdwBoundary != 1, pstrMetaOut,
                          m_Settings.GetSelectedSettingsString(), iSide == kBackSide)) {
        LogError(u"Read failed because GenerateMetaData() failed");
        throw ScanJobError{LLD_DRIVER_FAILURE};
    }
    if (*pdwBoundary >= 3) {
        UpdateSettingsAfterPage();
    }
    m_bstrMetadata.Empty();
    m_bstrMetadata.Attach(SysAllocStringLen(*pstrMetaOut, SysStringLen(*pstrMetaOut)));
    return lResult;
}
