// KRNHAL_CC_OPEN, which makes the service object from the HAL identity XML and registers the proxy
// of IKRNHAL through which it is reached, and KRNHAL_CC_GET_SCANNERS, answered here with the list
// of the ten service classes.
#include <memory>

#include "hal/inproc/CKRNHALScannerInProc.h"
#include "interfaces/KRNHALRemote.h"
#include "platform/win32.h"
#include "support/log/LogLine.h"
#include "support/xmlstore/MSXML6StoreSTL.h"

namespace {

// The text without the white space around it.
std::u16string Trimmed(const std::u16string& strText) {
    constexpr char16_t kBlanks[] = u" \t\r\n";
    const std::size_t first = strText.find_first_not_of(kBlanks);
    if (first == std::u16string::npos) {
        return {};
    }
    return strText.substr(first, strText.find_last_not_of(kBlanks) - first + 1);
}

// The HALIDList lines are separated by this many blanks, without line breaks.
constexpr std::size_t kHALIDListIndent = 31;

// Registers IKRNHAL's proxy and stub, through which the in-process HAL reaches the service, for
// this process. Their code lives in the module that registers them and the process keeps using it
// after the module's last object has gone, so the module that registered them stays loaded for the
// rest of the process. True once registered.
bool PrepareServiceRemoting() {
    static const bool prepared = [] {
        HMODULE hSelf = nullptr;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                           reinterpret_cast<LPCWSTR>(&PrepareServiceRemoting), &hSelf);
        return krn_interfaces::RegisterKRNHALRemoting();
    }();
    return prepared;
}

} // namespace

HRESULT CKRNHALScannerInProc::HALIDList(BSTR* strXMLOut) {
    const std::u16string strIndent(kHALIDListIndent, u' ');
    std::u16string strList = u"<HALIDList ScannerModel=\"" + m_strModelShortName + u"\">";
    for (int iDigit = 0; iDigit < kKRNHALInstanceCount; ++iDigit) {
        strList += strIndent + u"<HALGUID ID=\"" + static_cast<char16_t>(u'0' + iDigit) + u"\">" +
                   m_strServiceIds[static_cast<std::size_t>(iDigit)] + u"</HALGUID>";
    }
    strList += strIndent + u"</HALIDList>";
    *strXMLOut = SysAllocStringLen(strList.data(), static_cast<UINT>(strList.size()));
    return *strXMLOut != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT CKRNHALScannerInProc::OpenService(LONG lCC, BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn,
                                          VARIANT* pvBufOut) {
    auto pStore = std::make_unique<MSXML6StoreSTL>();
    if (!pStore->Initialize()) {
        KRN_LOG_ERROR(*this, u"Couldn't create an IXMLObj");
        return E_FAIL;
    }
    const bool bLoaded = strXMLIn != nullptr && pStore->LoadXML(strXMLIn);
    if (!bLoaded || !pStore->GoRoot()) {
        KRN_LOG_ERROR(*this, u"Couldn't seek to XML root");
        return E_FAIL;
    }
    std::u16string strRootText;
    pStore->GetText(strRootText);
    strRootText = Trimmed(strRootText);
    if (FAILED(CLSIDFromString(strRootText.c_str(), &m_ServiceClassId))) {
        KRN_LOG_ERROR(*this, u"Couldn't parse a CLSID from XML");
        return E_FAIL;
    }
    if (m_pService.load() == nullptr) {
        if (const HRESULT hr = CreateService(strRootText); hr != S_OK) {
            return hr;
        }
    }
    KRN_LOG_INFO(*this, u"HAL Service Opened - \"%s\"", strRootText.c_str());
    return ServiceResult(m_pService.load()->Control(lCC, strXMLIn, strXMLOut, pvBufIn, pvBufOut),
                         u"CKRNHALScannerInProc::raw_Control HAL Service threw exception 0x%08X on Control");
}

HRESULT CKRNHALScannerInProc::CreateService(const std::u16string& strRootText) {
    IKRNHAL* pService = nullptr;
    HRESULT hr = PrepareServiceRemoting() ? S_OK : E_UNEXPECTED;
    if (hr == S_OK) {
        hr = CoCreateInstance(m_ServiceClassId, nullptr, CLSCTX_LOCAL_SERVER, IID_IKRNHAL,
                              reinterpret_cast<void**>(&pService));
    }
    if (SUCCEEDED(hr) && pService != nullptr) {
        m_pService = pService;
        BSTR strOut = nullptr;
        VARIANT vProcess;
        VARIANT vEmpty;
        VariantInit(&vProcess);
        VariantInit(&vEmpty);
        vProcess.vt = VT_UI4;
        vProcess.ulVal = GetCurrentProcessId();
        hr = pService->Control(KRNHAL_CC_SET_PROCESS_ID, nullptr, &strOut, &vProcess, &vEmpty);
        SysFreeString(strOut);
        VariantClear(&vEmpty);
    } else if (SUCCEEDED(hr)) {
        hr = E_NOINTERFACE;
    }
    if (hr != S_OK) {
        KRN_LOG_ERROR(*this, u"Couldn't CoCreate a \"%s\"", strRootText.c_str());
    }
    return hr;
}
