// FakeKRNHAL: its settings engine without a device, the calls it records, and the control codes it answers
// from the engine or from what a test told it.
#include "testing/hal/FakeKRNHAL.h"

#include "lld/settings/model/EngineSettings.h"
#include "platform/atl/ccombstr.h"
#include "support/xmlstore/MSXML6Root.h"

namespace testing_support {

// The driver's settings engine without a device: no device data to merge, nothing to convert.
class FakeSettingsEngine : public CScannerSettings_Eng {
public:
    // The model and the resource are chosen before Init runs. Init is called from this
    // constructor, not from a base one, so virtual calls it makes reach the overrides below. Its
    // result is kept in m_bReady, as a constructor can't return it.
    explicit FakeSettingsEngine(UINT uDocument) {
        m_strModel = u"QL8872";
        SetSupportedSettingsResource(uDocument);
        m_bReady = Init();
    }

    bool ApplyNvData() override { return true; }
    bool ConvertXmlToSettings(BSTR) override { return true; }

    bool m_bReady = false;
};

namespace {

// A null and an empty BSTR both give an empty string, so a recorded call does not tell them apart.
std::u16string TextOf(BSTR bstr) {
    return bstr != nullptr ? std::u16string(BstrView(bstr)) : std::u16string();
}

// What KRNHAL_CC_INFO answers as long as m_strInfo is not changed.
constexpr char16_t kDefaultInfo[] =
    u"<KRNScanner><SerialNumber>QL88720001</SerialNumber><FirmwareVersion>1.20</FirmwareVersion>"
    u"<DriverVersion>1, 0, 0, 1</DriverVersion><TWAINDSVersion>1, 0, 0, 7</TWAINDSVersion>"
    u"<PowerSaveTimeout>15</PowerSaveTimeout><PowerOffTimeout>240</PowerOffTimeout>"
    u"<ClearRollerScanCount>120</ClearRollerScanCount><RollerScanCount>4200</RollerScanCount>"
    u"<ADFCount>9876</ADFCount><ClearRollerScanWarning>300</ClearRollerScanWarning>"
    u"<RollerScanWarning>200000</RollerScanWarning><DefaultFirmwareVersion>1.20</DefaultFirmwareVersion>"
    u"<ScannerMemory>64</ScannerMemory></KRNScanner>";

} // namespace

FakeKRNHAL::FakeKRNHAL(UINT uDocument)
    : m_pEngine(std::make_unique<FakeSettingsEngine>(uDocument)), m_strInfo(kDefaultInfo) {}

// Defaulted here, where FakeSettingsEngine is a complete type, as a unique_ptr to it needs for
// deleting it.
FakeKRNHAL::~FakeKRNHAL() = default;

// The caller gets one reference and must release it. The downcast holds because the object behind
// the interface was just made as a FakeKRNHAL; if creation leaves the pointer null, the result is
// null.
FakeKRNHAL* FakeKRNHAL::Create(UINT uDocument) {
    IKRNHAL* pHAL = nullptr;
    platform::ComObject<FakeKRNHAL>::CreateInstance(nullptr, nullptr, IID_IKRNHAL,
                                                    reinterpret_cast<void**>(&pHAL), uDocument);
    return static_cast<FakeKRNHAL*>(pHAL);
}

// IDispatch is answered with the IKRNHAL pointer, which is right only while IKRNHAL derives from
// IDispatch.
void* FakeKRNHAL::FindInterface(REFIID riid) {
    if (IsEqualIID(riid, IID_IKRNHAL) || IsEqualIID(riid, IID_IDispatch)) {
        return static_cast<IKRNHAL*>(this);
    }
    return nullptr;
}

// A negative iTimes sets a standing answer; otherwise the answer is queued that many times behind
// those already waiting, and 0 adds nothing. With E_FAIL and 2, the next two calls of the code
// fail and the third gets the standing answer, if there is one, or the normal result.
void FakeKRNHAL::AnswerWith(LONG lCode, HRESULT hr, int iTimes) {
    if (iTimes < 0) {
        m_StandingOverrides[lCode] = hr;
        return;
    }
    for (int i = 0; i < iTimes; ++i) {
        m_Overrides[lCode].push_back(hr);
    }
}

// Stays in force for every later Control call with this code; a second text replaces the first.
void FakeKRNHAL::OutputFor(LONG lCode, const std::u16string& strText) {
    m_Outputs[lCode] = strText;
}

// Queued answers go before the standing one and are used up, while the standing one remains. On
// false, phr is left unwritten.
bool FakeKRNHAL::TakeOverride(LONG lCode, HRESULT* phr) {
    auto queued = m_Overrides.find(lCode);
    if (queued != m_Overrides.end() && !queued->second.empty()) {
        *phr = queued->second.front();
        queued->second.pop_front();
        return true;
    }
    auto standing = m_StandingOverrides.find(lCode);
    if (standing != m_StandingOverrides.end()) {
        *phr = standing->second;
        return true;
    }
    return false;
}

std::vector<FakeHALCall> FakeKRNHAL::CallsOf(LONG lCode) const {
    std::vector<FakeHALCall> calls;
    for (const FakeHALCall& call : m_Calls) {
        // The kind is checked too, because lock and unlock records carry no control code.
        if (call.kind == FakeHALCall::Control && call.lCode == lCode) {
            calls.push_back(call);
        }
    }
    return calls;
}

HRESULT FakeKRNHAL::LockScanner(LONG lPID, LONG* lpStatus, DWORD dwTimeout) {
    FakeHALCall call;
    call.kind = FakeHALCall::Lock;
    call.lPID = lPID;
    call.dwTimeout = dwTimeout;
    // kLockCall shares the override maps with the control codes, so AnswerWith can make a lock
    // fail. The call is recorded and the status set to 0 either way.
    if (!TakeOverride(kLockCall, &call.hrResult)) {
        call.hrResult = S_OK;
    }
    if (lpStatus != nullptr) {
        *lpStatus = 0;
    }
    m_Calls.push_back(call);
    return call.hrResult;
}

HRESULT FakeKRNHAL::UnlockScanner(LONG* lpStatus) {
    FakeHALCall call;
    call.kind = FakeHALCall::Unlock;
    if (!TakeOverride(kUnlockCall, &call.hrResult)) {
        call.hrResult = S_OK;
    }
    if (lpStatus != nullptr) {
        *lpStatus = 0;
    }
    m_Calls.push_back(call);
    return call.hrResult;
}

HRESULT FakeKRNHAL::Control(LONG lCC, BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn, VARIANT*) {
    // The kind is left at its default, which CallsOf expects to be Control.
    FakeHALCall call;
    call.lCode = lCC;
    call.strXMLIn = TextOf(strXMLIn);
    if (pvBufIn != nullptr) {
        call.vtIn = pvBufIn->vt;
        // Only a VT_UI4 value is read from the union; vtIn tells a real 0 from a value of another
        // type.
        call.ulValueIn = pvBufIn->vt == VT_UI4 ? pvBufIn->ulVal : 0;
    }
    // An overridden call never reaches the engine, so an overridden KRNHAL_CC_SET_CURRENT changes
    // no settings.
    if (!TakeOverride(lCC, &call.hrResult)) {
        call.hrResult = Serve(lCC, strXMLIn, strXMLOut);
    }
    auto output = m_Outputs.find(lCC);
    // The text set by OutputFor wins over what Serve wrote and is delivered even with a failing
    // result. The old string is freed first, so the caller must pass in a null or a valid BSTR.
    if (output != m_Outputs.end() && strXMLOut != nullptr) {
        SysFreeString(*strXMLOut);
        *strXMLOut = SysAllocString(output->second.c_str());
    }
    m_Calls.push_back(call);
    return call.hrResult;
}

HRESULT FakeKRNHAL::Serve(LONG lCC, BSTR strXMLIn, BSTR* strXMLOut) {
    // Takes ownership of the text: it goes to the caller, or is freed when there is nowhere to put
    // it.
    auto answer = [&](BSTR text) {
        if (text == nullptr) {
            return KRNHAL_E_LLD_FAILED;
        }
        if (strXMLOut == nullptr) {
            SysFreeString(text);
            return E_POINTER;
        }
        *strXMLOut = text; // the engine hands out copies
        return S_OK;
    };
    switch (lCC) {
    case KRNHAL_CC_GET_SUPPORTED:
        return answer(m_pEngine->GetSupported());
    case KRNHAL_CC_GET_CURRENT:
        return answer(m_pEngine->GetCurrent());
    case KRNHAL_CC_INFO:
        return answer(SysAllocString(m_strInfo.c_str()));
    case KRNHAL_CC_SET_CURRENT: {
        if (strXMLIn == nullptr) {
            return KRNHAL_E_LLD_FAILED;
        }
        const LLDError lError = m_pEngine->SetCurrent(strXMLIn);
        // 0 and 0x800C both count as success; 0x8008 becomes KRNHAL_E_BUSY, and any other error
        // KRNHAL_E_LLD_FAILED.
        if (lError == 0 || lError == 0x800C) {
            return S_OK;
        }
        return lError == 0x8008 ? KRNHAL_E_BUSY : KRNHAL_E_LLD_FAILED;
    }
    // Accepted without touching the engine or the output.
    case KRNHAL_CC_OPEN:
    case KRNHAL_CC_CLOSE:
    case KRNHAL_CC_CONTROL:
    case KRNHAL_CC_RESET_SCANNER_COUNTER:
        return S_OK;
    default:
        return E_NOTIMPL;
    }
}

HRESULT FakeKRNHAL::Read(BSTR, BSTR, LONG) {
    return E_NOTIMPL;
}

std::u16string FakeKRNHAL::Supported() {
    CComBSTR bstr;
    // Attach takes over the engine's copy without copying it again, and bstr frees it once TextOf
    // has made the result.
    bstr.Attach(m_pEngine->GetSupported());
    return TextOf(bstr);
}

// Reads the engine directly, so it leaves no record in m_Calls and no override applies.
std::u16string FakeKRNHAL::Current() {
    CComBSTR bstr;
    bstr.Attach(m_pEngine->GetCurrent());
    return TextOf(bstr);
}

} // namespace testing_support
