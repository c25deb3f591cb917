// The moniker that a console-session display name parses into: the session moniker composed with
// a class moniker. It binds to the class object of its class.
#pragma once

#include "platform/ole32/com_object.h"
#include "platform/ole32/moniker.h"

namespace platform {

class SessionClassMoniker : public IMoniker, public ComObjectRoot {
public:
    explicit SessionClassMoniker(REFCLSID clsid) : m_clsid(clsid) {}

    HRESULT STDMETHODCALLTYPE BindToObject(IBindCtx* pbc, IMoniker* pmkToLeft, REFIID riidResult,
                                           void** ppvResult) override;

protected:
    void* FindInterface(REFIID riid) override;

private:
    const CLSID m_clsid;
};

} // namespace platform
