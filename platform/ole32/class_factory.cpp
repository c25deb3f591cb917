// ClassFactory: its creation, its reference count and the server lock it holds, QueryInterface,
// CreateInstance and LockServer.
#include "platform/ole32/class_factory.h"

#include <new>

#include "platform/core/entry_guard.h"
#include "platform/ole32/guid_strings.h"

namespace platform {

HRESULT ClassFactory::Create(InstanceCreator creator, ServerLocks* locks, REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    auto* factory = new (std::nothrow) ClassFactory(creator, locks);
    if (factory == nullptr) {
        return E_OUTOFMEMORY;
    }
    factory->AddRef();
    const HRESULT hr = factory->QueryInterface(riid, ppv);
    factory->Release();
    return hr;
}

ClassFactory::ClassFactory(InstanceCreator creator, ServerLocks* locks) : m_creator(creator), m_locks(locks) {
    if (m_locks != nullptr) {
        m_locks->Lock();
    }
}

ClassFactory::~ClassFactory() {
    if (m_locks != nullptr) {
        m_locks->Unlock();
    }
}

HRESULT ClassFactory::QueryInterface(REFIID riid, void** ppvObject) {
    if (ppvObject == nullptr) {
        return E_POINTER;
    }
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
        *ppvObject = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *ppvObject = nullptr;
    return E_NOINTERFACE;
}

ULONG ClassFactory::AddRef() {
    return m_references.fetch_add(1) + 1;
}

ULONG ClassFactory::Release() {
    const ULONG remaining = m_references.fetch_sub(1) - 1;
    if (remaining == 0) {
        delete this;
    }
    return remaining;
}

HRESULT ClassFactory::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) {
    if (ppvObject == nullptr) {
        return E_POINTER;
    }
    *ppvObject = nullptr;
    if (pUnkOuter != nullptr && !IsEqualIID(riid, IID_IUnknown)) {
        return CLASS_E_NOAGGREGATION;
    }
    return m_creator(m_locks, pUnkOuter, riid, ppvObject);
}

HRESULT ClassFactory::LockServer(BOOL fLock) {
    if (m_locks == nullptr) {
        return S_OK;
    }
    if (fLock) {
        m_locks->Lock();
    } else {
        m_locks->Unlock();
    }
    return S_OK;
}

HRESULT GetModuleClassObject(REFCLSID requested, REFCLSID served, InstanceCreator creator, ServerLocks* locks,
                             REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    if (!IsEqualCLSID(requested, served)) {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return GuardHresult([&] { return ClassFactory::Create(creator, locks, riid, ppv); });
}

} // namespace platform
