// KRNHAL_CC_PASS_THROUGH: a raw device command of the client's, its data phase carried in byte
// arrays.
#include "hal/service/scanner/CKRNHALScannerBase.h"

#include <cstdio>
#include <string>

#include "hal/service/scanner/control/HALLimits.h"
#include "hal/service/scanner/control/VariantArguments.h"
#include "interfaces/KRNHAL.h"
#include "interfaces/ScanLLDControlCodes.h"
#include "platform/text/unicode.h"
#include "support/log/LogLine.h"
#include "support/log/TraceText.h"

namespace {

// The data direction in which the device sends data.
constexpr DWORD kDirectionFromDevice = 1;

struct PassThroughHead {
    unsigned uDirection = 0;
    unsigned uCommandLength = 0;
    unsigned uDataLength = 0;
};

// The three words "0x%08X 0x%08X 0x%08X " that lead the text; false with fewer.
bool ReadHead(BSTR strXMLIn, PassThroughHead& head) {
    if (strXMLIn == nullptr) {
        return false;
    }
    const std::string text = platform::Utf16ToUtf8(std::u16string_view(strXMLIn, SysStringLen(strXMLIn)));
    return std::sscanf(text.c_str(), "0x%08X 0x%08X 0x%08X ", &head.uDirection, &head.uCommandLength,
                       &head.uDataLength) == 3;
}

} // namespace

HRESULT CKRNHALScannerBase::PassThroughCode(BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn,
                                            VARIANT* pvBufOut) {
    if (!IsBound()) {
        return E_FAIL;
    }
    // The answer replaces pvBufOut's value; the command's bytes must not be that value.
    if (pvBufIn == pvBufOut) {
        return E_INVALIDARG;
    }
    CByteArrayArgument bytes(pvBufIn);
    if (!bytes.IsValid()) {
        return E_FAIL;
    }
    PassThroughHead head;
    if (!ReadHead(strXMLIn, head)) {
        return KRNHAL_E_LLD_FAILED;
    }
    // The service allocates what the device is to send: a client names no more than one data
    // phase may carry.
    if (bytes.Count() > kMaxPassThroughData ||
        (head.uDirection == kDirectionFromDevice && head.uDataLength > kMaxPassThroughData)) {
        return E_INVALIDARG;
    }
    SAFEARRAY* pOutArray = nullptr;
    void* pOut = nullptr;
    SIZE_T stSizeOut = 0;
    if (head.uDirection == kDirectionFromDevice) {
        pOutArray = SafeArrayCreateVector(VT_UI1, 0, head.uDataLength);
        if (pOutArray == nullptr || FAILED(SafeArrayAccessData(pOutArray, &pOut))) {
            SafeArrayDestroy(pOutArray);
            return E_OUTOFMEMORY;
        }
        stSizeOut = head.uDataLength;
    }
    BSTR strOut = nullptr;
    CComBSTR bstrResult;
    const bool bDone =
        m_LLD.Control(Connection().pvDevHandle, LLD_CC_PASS_THROUGH, strXMLIn, &strOut, bytes.Data(),
                      bytes.Count(), pOut, pOut != nullptr ? &stSizeOut : nullptr, bstrResult);
    *strXMLOut = strOut;
    if (pOutArray != nullptr) {
        SafeArrayUnaccessData(pOutArray);
        // The array holds what the device delivered, never more than was made.
        pOutArray->rgsabound[0].cElements =
            bDone && stSizeOut <= head.uDataLength ? static_cast<ULONG>(stSizeOut) : 0;
        VariantClear(pvBufOut);
        pvBufOut->vt = VT_ARRAY | VT_UI1;
        pvBufOut->parray = pOutArray;
    }
    if (!bDone) {
        KRN_LOG_ERROR(*this, u"KRNHAL_CC_PASS_THROUGH Failed: \"%s\"", TextOrNull(bstrResult));
        return KRNHAL_E_LLD_FAILED;
    }
    KRN_LOG_DATA_INFO(*this, u"KRNHAL_CC_PASS_THROUGH");
    return S_OK;
}
