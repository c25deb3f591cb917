// The codes the base class serves itself: the firmware version text and the background data of
// the last prepared scan.
#include <cstring>

#include "interfaces/ScanLLDControlCodes.h"
#include "interfaces/ScanLLDResults.h"
#include "lld/core/scanner/BaseLLD.h"
#include "support/log/FuncTrace.h"
#include "support/log/LogLine.h"

// Only the background code checks the size pointer here, because GetBackgroundData reads through
// it at once. The firmware code needs a valid pstrOut, which is written without a check.
LLDError CKRNBaseLLD::DoControlCode(DWORD dwControlCode, BSTR, BSTR* pstrOut, void*, SIZE_T, void* pOut,
                                    SIZE_T* pstSizeOut) {
    switch (dwControlCode) {
    case LLD_CC_GET_FIRMWARE_VERSION:
        return GetFirmwareVersion(pstrOut);
    case LLD_CC_GET_BACKGROUND_DATA:
        if (pstSizeOut == nullptr) {
            return LLD_INVALID_PARAMETER;
        }
        return GetBackgroundData(pOut, pstSizeOut, pstrOut);
    default:
        return LLD_NOT_IMPLEMENTED;
    }
}

// The text is returned as a new BSTR that the caller frees. An empty version still gives a valid
// empty string, so null means that memory ran out.
LLDError CKRNBaseLLD::GetFirmwareVersion(BSTR* pstrOut) {
    LLDError lResult = LLD_SUCCESS;
    CTracedCall trace(*this, u"GetFirmwareVersion", TraceDetail::WithData, ReturnsInt(&lResult),
                      u"pstrOut = 0x%X", static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(pstrOut)));
    *pstrOut = SysAllocStringLen(m_strFirmwareVersion.data(), static_cast<UINT>(m_strFirmwareVersion.size()));
    if (*pstrOut == nullptr) {
        lResult = LLD_OUT_OF_MEMORY;
        return lResult;
    }
    if (trace) {
        trace->AddOutParams(u"*pstrOut = \r\n%s", pstrOut, TraceParamTextPointer, nullptr);
    }
    return lResult;
}

// Works as a size query too: with a capacity of 0 and 15264 bytes stored, the call returns
// LLD_INVALID_PARAMETER and sets *pstSize to 15264, and a second call with that capacity gets the
// data.
LLDError CKRNBaseLLD::GetBackgroundData(void* pOut, SIZE_T* pstSize, BSTR* pstrOut) {
    LLDError lResult = LLD_SUCCESS;
    // Saved first, because *pstSize is both input and output and is overwritten before the
    // capacity is compared.
    const SIZE_T stCapacity = *pstSize;
    CTracedCall trace(*this, u"GetBackgroundData", TraceDetail::WithData, ReturnsInt(&lResult),
                      u"pOut = 0x%X, *pstOutBuffSize = %d",
                      static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(pOut)), static_cast<int>(stCapacity));
    // Nothing stored yet: the size says so too, so a caller never reads a size it did not get.
    if (!m_bstrMetadata || !m_pBackground || m_dwBackgroundLength == 0) {
        *pstSize = 0;
        KRN_LOG_ERROR(*this, u"GetBackgroundData failed because ");
        lResult = LLD_WRONG_SEQUENCE;
        return lResult;
    }
    *pstSize = m_dwBackgroundLength;
    if (stCapacity < m_dwBackgroundLength) {
        KRN_LOG_ERROR(*this, u"GetBackgroundData failed because ");
        lResult = LLD_INVALID_PARAMETER;
        return lResult;
    }
    if (pOut == nullptr) {
        lResult = LLD_INVALID_PARAMETER;
        return lResult;
    }
    std::memcpy(pOut, m_pBackground.get(), m_dwBackgroundLength);
    // The metadata is optional, and *pstrOut is written only on success; on an error the caller's
    // value is left alone.
    if (pstrOut != nullptr) {
        *pstrOut = m_bstrMetadata.Copy();
    }
    return lResult;
}
