// The global interface table: an interface registered by one thread and fetched by others through
// its cookie. In-process objects are called directly from any thread, so the table holds the
// registered interface itself (one reference) and hands out further references to it; a proxy of
// a local server object is stored the same way.
#pragma once

#include "platform/ole32/unknown.h"

inline constexpr IID IID_IGlobalInterfaceTable = {
    0x00000146, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr CLSID CLSID_StdGlobalInterfaceTable = {
    0x00000323, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IGlobalInterfaceTable : public IUnknown {
    // The interface riid of pUnk is registered and a new cookie, never 0, returned. E_INVALIDARG
    // for a null object or cookie pointer; the object's E_NOINTERFACE when it lacks riid.
    virtual HRESULT STDMETHODCALLTYPE RegisterInterfaceInGlobal(IUnknown* pUnk, REFIID riid,
                                                                DWORD* pdwCookie) = 0;
    // E_INVALIDARG for a cookie that names no entry (any more).
    virtual HRESULT STDMETHODCALLTYPE RevokeInterfaceFromGlobal(DWORD dwCookie) = 0;
    // A new reference to the registered object's interface riid. E_INVALIDARG for an unknown
    // cookie or a null ppv, CO_E_NOTINITIALIZED on a thread that cannot use COM.
    virtual HRESULT STDMETHODCALLTYPE GetInterfaceFromGlobal(DWORD dwCookie, REFIID riid, void** ppv) = 0;
};

template <> struct platform::InterfaceTraits<IGlobalInterfaceTable> {
    static constexpr const IID& Id() { return IID_IGlobalInterfaceTable; }
};
