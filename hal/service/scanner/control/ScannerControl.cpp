// raw_Control: the standard control codes, dispatched on the code byte.
#include "hal/service/scanner/CKRNHALScannerBase.h"

#include <optional>

#include "hal/service/scanner/control/HALControlTable.h"
#include "hal/service/scanner/control/HALLimits.h"
#include "hal/service/scanner/control/VariantArguments.h"
#include "interfaces/KRNHAL.h"
#include "interfaces/ScanLLDResults.h"
#include "support/log/FuncTrace.h"
#include "support/log/LogLine.h"
#include "support/log/TraceText.h"

namespace {

// SysStringLen keeps the full length, embedded zero characters included, and null stays null. The
// copy belongs to the receiver and outlives the CComBSTR it was taken from.
BSTR CopyText(BSTR bstrText) {
    return bstrText != nullptr ? SysAllocStringLen(bstrText, SysStringLen(bstrText)) : nullptr;
}

} // namespace

// Refuses in a fixed order: a null strXMLOut or buffer pointer gives E_FAIL, then a code outside
// the standard range gives E_NOTIMPL. The handlers below rely on that pointer check and don't
// repeat it. A null strXMLIn passes, as many codes take no text.
HRESULT CKRNHALScannerBase::raw_Control(LONG lCC, BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn,
                                        VARIANT* pvBufOut) {
    // Declared before the trace, which is given its address, so that it is destroyed after it.
    // Each exit stores its code here before returning, else the trace would hold a different
    // result from the caller's.
    HRESULT hr = S_OK;
    CTracedCall trace(*this, u"CKRNHALScannerBase::raw_Control");
    if (trace && IsTracingData(*this)) {
        trace->SetReturnHResult(&hr,
                                u"lCC = 0x%08X, strXMLIn = \"%s\", strXMLOut = 0x%08X, pvBufIn = 0x%08X, "
                                u"pvBufOut = 0x%08X",
                                static_cast<unsigned>(lCC), strXMLIn, TracePointer(strXMLOut),
                                TracePointer(pvBufIn), TracePointer(pvBufOut));
        trace->AddOutParams(u"hr = 0x%08X", &hr, TraceParamInt, nullptr);
    }
    if (strXMLOut == nullptr || pvBufIn == nullptr || pvBufOut == nullptr) {
        hr = E_FAIL;
        return hr;
    }
    if (!IsStandardControlCode(lCC)) {
        hr = E_NOTIMPL;
        return hr;
    }
    // Only the code byte selects the action below; flags and value go no further than the log.
    const KRNHALControlCode code = SplitControlCode(lCC);
    KRN_LOG_DATA_INFO(*this, u"STANDARD CONTROL CODE: CC: 0x%02X, Flags: 0x%02X, Value: 0x%04X",
                      static_cast<unsigned>(code.code), static_cast<unsigned>(code.flags),
                      static_cast<unsigned>(code.value));
    if (const HALControlCodeRow* pRow = FindDriverCodeRow(code.code); pRow != nullptr) {
        hr = DriverCode(*pRow, strXMLIn, strXMLOut, pvBufIn, pvBufOut);
        return hr;
    }
    switch (code.code) {
    case KRNHAL_CC_OPEN:
        hr = OpenCode();
        break;
    case KRNHAL_CC_CLOSE:
        hr = CloseCode();
        break;
    case KRNHAL_CC_ALLOCATE_RBLOCKS:
        hr = AllocateRasterBlocks(strXMLIn, strXMLOut);
        break;
    case KRNHAL_CC_RELEASE_RBLOCKS:
        hr = ReleaseRasterBlocks();
        break;
    case KRNHAL_CC_ALLOCATEVBUFF:
        hr = AllocateVBuffer(strXMLIn);
        break;
    case KRNHAL_CC_RELEASEVBUFF:
        hr = ReleaseVBuffer(strXMLIn);
        break;
    case KRNHAL_CC_PASS_THROUGH:
        hr = PassThroughCode(strXMLIn, strXMLOut, pvBufIn, pvBufOut);
        break;
    // The three codes share one handler, which gets the code byte to tell them apart.
    case KRNHAL_CC_DISABLE_BUTTON_THREAD:
    case KRNHAL_CC_ENABLE_BUTTON_THREAD:
    case KRNHAL_CC_SET_PROCESS_ID:
        hr = ProcessIdCode(code.code, pvBufIn);
        break;
    default:
        // 1, 2 and 36 to 255: nothing to do.
        hr = S_OK;
        break;
    }
    return hr;
}

// Makes all its checks before the one driver call, so a refused request never reaches the device.
// The row decides each step; a code with needs the flags can't express must be served in
// raw_Control's switch instead.
HRESULT CKRNHALScannerBase::DriverCode(const HALControlCodeRow& row, BSTR strXMLIn, BSTR* strXMLOut,
                                       VARIANT* pvBufIn, VARIANT* pvBufOut) {
    if (!IsBound()) {
        return E_FAIL;
    }
    DWORD dwInput = 0;
    LONGLONG llInput = 0;
    void* pIn = nullptr;
    SIZE_T stSizeIn = 0;
    // Lives at function scope because pIn points into the locked array until the driver returns;
    // its destructor ends the access on every exit. The same holds for dwInput and llInput, which
    // pIn may also point to.
    std::optional<CByteArrayArgument> bytes;
    switch (row.eInput) {
    case HALInput::None:
        break;
    case HALInput::Dword:
        if (pvBufIn->vt != VT_UI4) {
            return E_FAIL;
        }
        dwInput = pvBufIn->ulVal;
        pIn = &dwInput;
        stSizeIn = sizeof(dwInput);
        break;
    case HALInput::Qword:
        if (pvBufIn->vt != VT_I8) {
            return E_FAIL;
        }
        llInput = pvBufIn->llVal;
        pIn = &llInput;
        stSizeIn = sizeof(llInput);
        break;
    case HALInput::ByteArray:
        bytes.emplace(pvBufIn);
        if (!bytes->IsValid()) {
            return E_FAIL;
        }
        // Exactly 16,777,216 bytes still pass; one more is refused.
        if (bytes->Count() > kMaxPassThroughData) {
            return E_INVALIDARG;
        }
        pIn = bytes->Data();
        stSizeIn = bytes->Count();
        break;
    }
    // Tested before the call, since a command already carried out could not deliver its answer
    // into a VARIANT of another type.
    if (row.bAnswersValue && !HoldsFourByteValue(pvBufOut)) {
        return E_INVALIDARG;
    }
    // Read once, so the open flag tested and the handle passed on come from the same reading.
    const ConnectionState state = Connection();
    // The write relies on the type check above, so a row with bNeedsOpen must also set
    // bAnswersValue, as KRNHAL_CC_STATUS does.
    if (row.bNeedsOpen && !state.bOpen) {
        WriteFourByteValue(pvBufOut, 0);
        KRN_LOG_ERROR(*this, u"%s: Scanner is not opened", row.pszName);
        return E_FAIL;
    }
    DWORD dwValue = 0;
    SIZE_T stSizeOut = sizeof(dwValue);
    BSTR strOut = nullptr;
    CComBSTR bstrResult;
    const bool bDone = m_LLD.Control(
        row.bWithoutHandle ? nullptr : state.pvDevHandle, row.dwLLDCode, row.bPassesText ? strXMLIn : nullptr,
        row.bAnswersText ? &strOut : nullptr, pIn, stSizeIn, row.bAnswersValue ? &dwValue : nullptr,
        row.bAnswersValue ? &stSizeOut : nullptr, bstrResult);
    // Takes ownership of the driver's text before the paths part, so text that is not detached to
    // the client is freed on return.
    CComBSTR bstrOut;
    bstrOut.Attach(strOut);
    // Done on failure too: the client then reads 0 unless the driver stored something.
    if (row.bAnswersValue) {
        WriteFourByteValue(pvBufOut, dwValue);
    }
    if (bDone) {
        switch (row.eSuccessLine) {
        case HALSuccessLine::Text:
            KRN_LOG_DATA_INFO(*this, u"%s: \"%s\"", row.pszName, static_cast<BSTR>(bstrOut));
            break;
        case HALSuccessLine::Value:
            KRN_LOG_DATA_INFO(*this, u"%s: \"%d\"", row.pszName, static_cast<int>(dwValue));
            break;
        case HALSuccessLine::NameOnly:
            KRN_LOG_DATA_INFO(*this, u"%s", row.pszName);
            break;
        }
        if (row.bAnswersText) {
            *strXMLOut = bstrOut.Detach();
        }
        return S_OK;
    }
    if (row.bFailureLine) {
        KRN_LOG_ERROR(*this, u"%s Failed: \"%s\"", row.pszName, TextOrNull(bstrResult));
    }
    if (row.bResultOnFailure) {
        *strXMLOut = CopyText(bstrResult);
    } else if (row.bAnswersText) {
        *strXMLOut = bstrOut.Detach();
    }
    // For KRNHAL_CC_SET_CURRENT a Result code of 0x8008 leaves here as 170, while other failures
    // fall through to 12. The Result text is still needed at this point, which is why the branch
    // above copies it instead of detaching it.
    if (row.bBusyWhenInUse && ResultErrorCode(bstrResult) == LLD_IN_USE) {
        return KRNHAL_E_BUSY;
    }
    return KRNHAL_E_LLD_FAILED;
}
