// A class object for one class of an in-process server module. Its CreateInstance refuses an
// outer object unless IID_IUnknown is asked for (CLASS_E_NOAGGREGATION), as aggregation requires,
// and otherwise leaves the making to the class's creator. The factory counts as a server lock
// while it lives, and so does each LockServer(TRUE).
#pragma once

#include <atomic>

#include "platform/ole32/server_locks.h"
#include "platform/ole32/unknown.h"

namespace platform {

// Makes an instance, plain (outer null) or aggregated, and answers riid from it.
using InstanceCreator = HRESULT (*)(ServerLocks* locks, IUnknown* outer, REFIID riid, void** ppv);

// What a module of one class answers in DllGetClassObject: the factory of served when requested
// names it, CLASS_E_CLASSNOTAVAILABLE for any other class.
HRESULT GetModuleClassObject(REFCLSID requested, REFCLSID served, InstanceCreator creator, ServerLocks* locks,
                             REFIID riid, void** ppv);

class ClassFactory final : public IClassFactory {
public:
    // A new factory answering riid: what a module's DllGetClassObject returns for its class.
    static HRESULT Create(InstanceCreator creator, ServerLocks* locks, REFIID riid, void** ppv);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) override;

private:
    ClassFactory(InstanceCreator creator, ServerLocks* locks);
    ~ClassFactory();

    InstanceCreator m_creator;
    ServerLocks* m_locks;
    std::atomic<ULONG> m_references{0};
};

} // namespace platform
