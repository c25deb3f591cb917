// _com_ptr_t: an interface pointer that holds one reference, in the manner of the compiler's COM
// support class. Declare a pointer type with
//     _COM_SMARTPTR_TYPEDEF(IFoo, IID_IFoo);   // IFooPtr
// Using a null pointer (operator->, operator*, AddRef, Release) throws _com_error(E_POINTER);
// conversion from another interface asks QueryInterface and gives null for E_NOINTERFACE.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include "platform/comsupp/com_error.h"
#include "platform/ole32/activation.h"
#include "platform/ole32/unknown.h"

template <class Interface, const IID* piid> class _com_IIID {
public:
    using Interface_t = Interface;
    static const IID& GetIID() { return *piid; }
};

template <class IIID> class _com_ptr_t {
public:
    using ThisIIID = IIID;
    using Interface = typename IIID::Interface_t;

    static const IID& GetIID() { return ThisIIID::GetIID(); }

    _com_ptr_t() = default;
    _com_ptr_t(std::nullptr_t) {}
    // Takes a reference of its own.
    _com_ptr_t(Interface* p) : m_p(p) { AddRefHeld(); }
    // Takes over the caller's reference when fAddRef is false.
    _com_ptr_t(Interface* p, bool fAddRef) : m_p(p) {
        if (fAddRef) {
            AddRefHeld();
        }
    }
    _com_ptr_t(const _com_ptr_t& other) : m_p(other.m_p) { AddRefHeld(); }
    _com_ptr_t(_com_ptr_t&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    // Another interface of the same object, asked for by QueryInterface.
    template <class OtherIIID> _com_ptr_t(const _com_ptr_t<OtherIIID>& other) {
        QueryFrom(other.GetInterfacePtr());
    }
    // The same for a raw pointer to another interface (an IUnknown* that a call handed out).
    template <class Other>
    requires(!std::is_same_v<Other, Interface> && std::is_base_of_v<IUnknown, Other>)
        _com_ptr_t(Other* other) {
        QueryFrom(other);
    }
    // Creates the object; throws _com_error when that fails.
    explicit _com_ptr_t(const CLSID& clsid, IUnknown* pOuter = nullptr, DWORD dwClsContext = CLSCTX_ALL) {
        const HRESULT hr = CreateInstance(clsid, pOuter, dwClsContext);
        if (FAILED(hr) && hr != E_NOINTERFACE) {
            _com_issue_error(hr);
        }
    }
    ~_com_ptr_t() { ReleaseHeld(); }

    _com_ptr_t& operator=(const _com_ptr_t& other) {
        if (m_p != other.m_p) {
            _com_ptr_t(other).Swap(*this);
        }
        return *this;
    }
    _com_ptr_t& operator=(_com_ptr_t&& other) noexcept {
        _com_ptr_t(std::move(other)).Swap(*this);
        return *this;
    }
    _com_ptr_t& operator=(Interface* p) {
        if (m_p != p) {
            _com_ptr_t(p).Swap(*this);
        }
        return *this;
    }
    _com_ptr_t& operator=(std::nullptr_t) {
        ReleaseHeld();
        return *this;
    }
    template <class OtherIIID> _com_ptr_t& operator=(const _com_ptr_t<OtherIIID>& other) {
        _com_ptr_t(other).Swap(*this);
        return *this;
    }
    template <class Other>
    requires(!std::is_same_v<Other, Interface> && std::is_base_of_v<IUnknown, Other>) _com_ptr_t&
    operator=(Other* other) {
        _com_ptr_t(other).Swap(*this);
        return *this;
    }

    HRESULT CreateInstance(const CLSID& rclsid, IUnknown* pOuter = nullptr, DWORD dwClsContext = CLSCTX_ALL) {
        ReleaseHeld();
        // An aggregated object hands out only its inner IUnknown.
        if (pOuter != nullptr) {
            IUnknown* inner = nullptr;
            const HRESULT hr = CoCreateInstance(rclsid, pOuter, dwClsContext, IID_IUnknown,
                                                reinterpret_cast<void**>(&inner));
            if (FAILED(hr)) {
                return hr;
            }
            const HRESULT queried = inner->QueryInterface(GetIID(), reinterpret_cast<void**>(&m_p));
            inner->Release();
            return queried;
        }
        return CoCreateInstance(rclsid, nullptr, dwClsContext, GetIID(), reinterpret_cast<void**>(&m_p));
    }

    // Holds p without taking a reference (the caller's becomes this pointer's).
    void Attach(Interface* p) {
        ReleaseHeld();
        m_p = p;
    }
    void Attach(Interface* p, bool fAddRef) {
        Attach(p);
        if (fAddRef) {
            AddRefHeld();
        }
    }
    // Gives the reference up to the caller.
    Interface* Detach() { return std::exchange(m_p, nullptr); }

    void AddRef() {
        if (m_p == nullptr) {
            _com_issue_error(E_POINTER);
        }
        m_p->AddRef();
    }
    // Releases the reference and forgets the pointer.
    void Release() {
        if (m_p == nullptr) {
            _com_issue_error(E_POINTER);
        }
        ReleaseHeld();
    }

    Interface* GetInterfacePtr() const { return m_p; }
    operator Interface*() const { return m_p; }
    Interface& operator*() const {
        if (m_p == nullptr) {
            _com_issue_error(E_POINTER);
        }
        return *m_p;
    }
    Interface* operator->() const {
        if (m_p == nullptr) {
            _com_issue_error(E_POINTER);
        }
        return m_p;
    }
    // For [out] parameters: the held reference is released first.
    Interface** operator&() {
        ReleaseHeld();
        return &m_p;
    }
    explicit operator bool() const { return m_p != nullptr; }
    bool operator!() const { return m_p == nullptr; }
    bool operator==(std::nullptr_t) const { return m_p == nullptr; }
    bool operator==(Interface* p) const { return m_p == p; }

    template <class Q> HRESULT QueryInterface(const IID& iid, Q*& p) {
        if (m_p == nullptr) {
            return E_POINTER;
        }
        return m_p->QueryInterface(iid, reinterpret_cast<void**>(&p));
    }
    HRESULT QueryInterface(const IID& iid, void** p) {
        if (m_p == nullptr) {
            return E_POINTER;
        }
        return m_p->QueryInterface(iid, p);
    }

private:
    void AddRefHeld() {
        if (m_p != nullptr) {
            m_p->AddRef();
        }
    }
    void ReleaseHeld() {
        if (Interface* held = std::exchange(m_p, nullptr)) {
            held->Release();
        }
    }
    void Swap(_com_ptr_t& other) noexcept { std::swap(m_p, other.m_p); }
    template <class From> void QueryFrom(From* from) {
        if (from == nullptr) {
            return;
        }
        const HRESULT hr = from->QueryInterface(GetIID(), reinterpret_cast<void**>(&m_p));
        if (FAILED(hr)) {
            m_p = nullptr;
            if (hr != E_NOINTERFACE) {
                _com_issue_error(hr);
            }
        }
    }

    Interface* m_p = nullptr;
};

#define _COM_SMARTPTR_TYPEDEF(Interface, iid) using Interface##Ptr = _com_ptr_t<_com_IIID<Interface, &iid>>
