// IUnknown and IClassFactory, with the Windows method order, and their interface identifiers.
#pragma once

#include "platform/ole32/com_errors.h"
#include "platform/ole32/com_types.h"
#include "platform/ole32/interface_id.h"

// Declares the two basic COM interfaces as abstract structs and attaches an identifier to each
// through a traits specialisation. Code that knows only an interface type can then obtain its
// identifier, which is how the typed QueryInterface fills in the first argument of the virtual
// one.
inline constexpr IID IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IClassFactory = {
    0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Callers reach these methods by vtable slot, so reordering them or inserting another virtual
// method breaks binary compatibility.
struct IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;

    // The typed form: asks for the interface that Q's identifier names.
    template <class Q> HRESULT QueryInterface(Q** pp) {
        // Calls the two-argument virtual overload; being a template, this form takes no vtable
        // slot.
        return QueryInterface(platform::IidOf<Q>(), reinterpret_cast<void**>(pp));
    }
};
using LPUNKNOWN = IUnknown*;

struct IClassFactory : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
    virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) = 0;
};
using LPCLASSFACTORY = IClassFactory*;

template <> struct platform::InterfaceTraits<IUnknown> {
    static constexpr const IID& Id() { return IID_IUnknown; }
};
template <> struct platform::InterfaceTraits<IClassFactory> {
    static constexpr const IID& Id() { return IID_IClassFactory; }
};
