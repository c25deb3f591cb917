// CComGITPtr: an interface kept in the global interface table, in the manner of the class
// library's wrapper. It holds the entry's cookie (0 when it holds none) and revokes the entry
// when it goes; CopyTo gives the calling thread its own reference.
#pragma once

#include <utility>

#include "platform/ole32/activation.h"
#include "platform/ole32/global_interface_table.h"

template <class T> class CComGITPtr {
public:
    CComGITPtr() = default;
    explicit CComGITPtr(T* p) { Attach(p); }
    // Takes over an entry registered elsewhere.
    explicit CComGITPtr(DWORD dwCookie) : m_dwCookie(dwCookie) {}
    CComGITPtr(const CComGITPtr&) = delete;
    CComGITPtr& operator=(const CComGITPtr&) = delete;
    ~CComGITPtr() { Revoke(); }

    // Revokes the entry held, then registers p (null registers nothing).
    HRESULT Attach(T* p) {
        if (const HRESULT hr = Revoke(); FAILED(hr)) {
            return hr;
        }
        if (p == nullptr) {
            return S_OK;
        }
        IGlobalInterfaceTable* table = nullptr;
        if (const HRESULT hr = Table(&table); FAILED(hr)) {
            return hr;
        }
        const HRESULT hr = table->RegisterInterfaceInGlobal(p, platform::IidOf<T>(), &m_dwCookie);
        table->Release();
        return hr;
    }
    // Revokes the entry held and takes over dwCookie.
    HRESULT Attach(DWORD dwCookie) {
        const HRESULT hr = Revoke();
        m_dwCookie = dwCookie;
        return hr;
    }
    // Gives the cookie up without revoking its entry.
    DWORD Detach() { return std::exchange(m_dwCookie, 0); }

    HRESULT Revoke() {
        if (m_dwCookie == 0) {
            return S_OK;
        }
        IGlobalInterfaceTable* table = nullptr;
        if (const HRESULT hr = Table(&table); FAILED(hr)) {
            return hr;
        }
        const HRESULT hr = table->RevokeInterfaceFromGlobal(m_dwCookie);
        table->Release();
        m_dwCookie = 0;
        return hr;
    }

    // A reference for the calling thread.
    HRESULT CopyTo(T** pp) const {
        if (pp == nullptr) {
            return E_POINTER;
        }
        *pp = nullptr;
        IGlobalInterfaceTable* table = nullptr;
        if (const HRESULT hr = Table(&table); FAILED(hr)) {
            return hr;
        }
        const HRESULT hr =
            table->GetInterfaceFromGlobal(m_dwCookie, platform::IidOf<T>(), reinterpret_cast<void**>(pp));
        table->Release();
        return hr;
    }

    DWORD GetCookie() const { return m_dwCookie; }
    operator DWORD() const { return m_dwCookie; }

private:
    static HRESULT Table(IGlobalInterfaceTable** table) {
        return CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IGlobalInterfaceTable, reinterpret_cast<void**>(table));
    }

    DWORD m_dwCookie = 0;
};
