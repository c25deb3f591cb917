// SessionClassMoniker: binding to its class object, and its interfaces.
#include "platform/ole32/moniker_session_class.h"

#include "platform/ole32/activation.h"

namespace platform {

HRESULT SessionClassMoniker::BindToObject(IBindCtx* pbc, IMoniker* pmkToLeft, REFIID riidResult,
                                          void** ppvResult) {
    if (ppvResult == nullptr) {
        return E_POINTER;
    }
    *ppvResult = nullptr;
    if (pbc == nullptr || pmkToLeft != nullptr) {
        return E_INVALIDARG;
    }
    // The console session is this host's only one: its class objects are the ones any
    // activation here finds, in-process or from a local server.
    return CoGetClassObject(m_clsid, CLSCTX_ALL, nullptr, riidResult, ppvResult);
}

void* SessionClassMoniker::FindInterface(REFIID riid) {
    return IsEqualIID(riid, IID_IMoniker) ? static_cast<IMoniker*>(this) : nullptr;
}

} // namespace platform
