// The service double and the activator that makes it: its IKRNHAL calls recorded and answered as scripted.
#include "ServiceDouble.h"

#include <mutex>

#include "interfaces/MetaDataHeader.h"
#include "interfaces/RasterMemoryManager.h"
#include "platform/ole32/activation.h"
#include "platform/ole32/class_factory.h"
#include "platform/ole32/local_server_hook.h"

namespace halinproc_tests {
namespace {

// Constructing a ServiceActivation allocates the shared Activation and hooks Activate in as the
// local-server activator. Activate logs the class asked for and returns either the scripted
// failure or a class factory over MakeService, which creates the double once and then hands out
// the same object. The double's methods append to calls before they answer, so a test can check
// order and arguments afterwards. Current() has to be set before a request arrives.
std::u16string TextOf(BSTR text) {
    return text != nullptr ? std::u16string(text, SysStringLen(text)) : std::u16string(u"(null)");
}

// Kept behind a static pointer because Activate and MakeService are plain functions with no
// context argument of their own.
struct Activation {
    std::mutex mutex;
    ServiceDouble* service = nullptr;
    std::vector<CLSID> requests;
    HRESULT failure = S_OK;
    platform::ServerLocks locks;
};

Activation*& Current() {
    static Activation* current = nullptr;
    return current;
}

HRESULT MakeService(platform::ServerLocks*, IUnknown*, REFIID riid, void** ppv) {
    Activation* activation = Current();
    std::lock_guard lock(activation->mutex);
    if (activation->service == nullptr) {
        IKRNHAL* pService = nullptr;
        const HRESULT hr = platform::ComObject<ServiceDouble>::CreateInstance(
            nullptr, nullptr, IID_IKRNHAL, reinterpret_cast<void**>(&pService));
        if (FAILED(hr)) {
            return hr;
        }
        // The activation keeps one reference for the test to look at after the client let go.
        activation->service = static_cast<ServiceDouble*>(pService);
    }
    // Adds the client's reference to the one kept by the activation, so the client's last Release
    // does not destroy the double.
    return activation->service->QueryInterface(riid, ppv);
}

HRESULT Activate(REFCLSID rclsid, REFIID riid, void** ppv) {
    Activation* activation = Current();
    {
        // The scope ends before the factory is made: MakeService takes this same non-recursive
        // mutex.
        std::lock_guard lock(activation->mutex);
        // Logged before the failure check, so refused requests show up in Requests() too.
        activation->requests.push_back(rclsid);
        if (FAILED(activation->failure)) {
            *ppv = nullptr;
            return activation->failure;
        }
    }
    return platform::ClassFactory::Create(&MakeService, &activation->locks, riid, ppv);
}

} // namespace

void* ServiceDouble::FindInterface(REFIID riid) {
    return IsEqualIID(riid, IID_IKRNHAL) || IsEqualIID(riid, IID_IDispatch) ? static_cast<IKRNHAL*>(this)
                                                                            : nullptr;
}

HRESULT ServiceDouble::LockScanner(LONG lPID, LONG* lpStatus, DWORD) {
    calls.push_back({ServiceCall::Lock, lPID, {}, VT_EMPTY, 0});
    *lpStatus = 0;
    return lockAnswer;
}

HRESULT ServiceDouble::UnlockScanner(LONG* lpStatus) {
    calls.push_back({ServiceCall::Unlock, 0, {}, VT_EMPTY, 0});
    *lpStatus = 0;
    return S_OK;
}

HRESULT ServiceDouble::Control(LONG lCC, BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn, VARIANT*) {
    // The input VARIANT is read unconditionally, so callers must pass one. Types other than VT_UI4
    // are recorded with the value 0, and vtIn tells that apart from a real 0.
    calls.push_back({ServiceCall::Control, lCC, TextOf(strXMLIn), pvBufIn->vt,
                     pvBufIn->vt == VT_UI4 ? pvBufIn->ulVal : 0});
    // A code with no scripted text leaves the output pointer untouched. The text is handed out
    // even when the scripted answer is a failure.
    if (const auto output = outputs.find(lCC); output != outputs.end()) {
        *strXMLOut = SysAllocStringLen(output->second.data(), static_cast<UINT>(output->second.size()));
    }
    const auto answer = controlAnswers.find(lCC);
    return answer != controlAnswers.end() ? answer->second : S_OK;
}

HRESULT ServiceDouble::Read(BSTR strMMRasterName, BSTR strMMMetaData, LONG lSessionBoundary) {
    // Raster name A and metadata name B are recorded as A|B.
    calls.push_back({ServiceCall::Read, lSessionBoundary,
                     TextOf(strMMRasterName) + u"|" + TextOf(strMMMetaData), VT_EMPTY, 0});
    if (TextOf(strMMMetaData) != kKRNHALNoMetaData) {
        IVBuffer* pBuffer = nullptr;
        // If a step on the buffer fails, the write is skipped and Read still returns readAnswer.
        if (SUCCEEDED(CoCreateInstance(CLSID_VBuffer, nullptr, CLSCTX_ALL, IID_IVBuffer,
                                       reinterpret_cast<void**>(&pBuffer)))) {
            ULONGLONG ullSize = 0;
            BYTE* pbyView = nullptr;
            if (SUCCEEDED(pBuffer->put_Name(strMMMetaData)) && SUCCEEDED(pBuffer->get_Size(&ullSize)) &&
                SUCCEEDED(pBuffer->MapView(0, ullSize, &pbyView))) {
                krn_interfaces::WriteMetaData(pbyView, ullSize, meta.text, meta.extra.data(),
                                              meta.extra.size(), meta.sideCode);
                pBuffer->UnmapView(pbyView);
            }
            pBuffer->Release();
        }
    }
    return readAnswer;
}

ServiceActivation::ServiceActivation() {
    Current() = new Activation();
    platform::SetLocalServerActivator(&Activate);
}

ServiceActivation::~ServiceActivation() {
    // Unhooked first, so that no new request reaches the Activation deleted below.
    platform::SetLocalServerActivator(nullptr);
    // Null when no request ever created the double. A client still holding a reference keeps the
    // object alive past this Release.
    if (Current()->service != nullptr) {
        Current()->service->Release();
    }
    delete Current();
    Current() = nullptr;
}

ServiceDouble* ServiceActivation::Service() const {
    return Current()->service;
}

// The reference points into the Activation and ends with the ServiceActivation.
const std::vector<CLSID>& ServiceActivation::Requests() const {
    return Current()->requests;
}

// Applies to later requests until changed; a success code such as S_OK turns the failure off
// again.
void ServiceActivation::FailWith(HRESULT hr) {
    Current()->failure = hr;
}

} // namespace halinproc_tests
