// ComObjectRoot: attaching the object to its server's locks and outer unknown, and the inner unknown's
// reference count.
#include "platform/ole32/com_object.h"

namespace platform {

ComObjectRoot::ComObjectRoot() = default;

ComObjectRoot::~ComObjectRoot() {
    if (m_locks != nullptr) {
        m_locks->Unlock();
    }
}

void ComObjectRoot::Attach(ServerLocks* locks, IUnknown* outer) {
    m_locks = locks;
    if (m_locks != nullptr) {
        m_locks->Lock();
    }
    if (outer != nullptr) {
        m_controlling = outer;
    }
}

HRESULT ComObjectRoot::InnerUnknown::QueryInterface(REFIID riid, void** ppvObject) {
    if (ppvObject == nullptr) {
        return E_POINTER;
    }
    if (IsEqualIID(riid, IID_IUnknown)) {
        *ppvObject = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
    }
    void* found = m_owner.FindInterface(riid);
    if (found == nullptr) {
        *ppvObject = nullptr;
        return E_NOINTERFACE;
    }
    // The interface's own IUnknown methods go to the controlling unknown, so its reference is
    // counted there too.
    *ppvObject = found;
    m_owner.m_controlling->AddRef();
    return S_OK;
}

ULONG ComObjectRoot::InnerUnknown::AddRef() {
    return m_references.fetch_add(1) + 1;
}

ULONG ComObjectRoot::InnerUnknown::Release() {
    const ULONG remaining = m_references.fetch_sub(1) - 1;
    if (remaining == 0) {
        delete &m_owner;
    }
    return remaining;
}

} // namespace platform
