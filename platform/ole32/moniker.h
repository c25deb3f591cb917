// Monikers, as far as the system binds them: a display name of the session moniker composed with
// a class moniker, "Session:Console!clsid:<class>" (or "Session:0!clsid:<class>"), names the class
// object of that class in the interactive console session. This host has one session, the
// console, which every process of the prefix shares, so binding is activation with CLSCTX_ALL.
// The interface holds only the method the system calls; it is not the full Windows interface.
#pragma once

#include "platform/ole32/bind_context.h"
#include "platform/ole32/unknown.h"

// A display name that no moniker class understands.
constexpr HRESULT MK_E_SYNTAX = static_cast<HRESULT>(0x800401E4);

inline constexpr IID IID_IMoniker = {
    0x0000000F, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IMoniker : public IUnknown {
    // The object the moniker names, answering riid. *ppvResult is null on failure: E_POINTER for
    // a null ppvResult, E_INVALIDARG for a null bind context or for a moniker given to the left
    // (a session moniker stands leftmost), else CoGetClassObject's answer (REGDB_E_CLASSNOTREG
    // for a class that is not registered, ...).
    virtual HRESULT STDMETHODCALLTYPE BindToObject(IBindCtx* pbc, IMoniker* pmkToLeft, REFIID riidResult,
                                                   void** ppvResult) = 0;
};
using LPMONIKER = IMoniker*;

template <> struct platform::InterfaceTraits<IMoniker> {
    static constexpr const IID& Id() { return IID_IMoniker; }
};

// Parses a display name into a moniker with one reference. The prefixes "Session:" and "clsid:"
// and the word "Console" are read without regard to letter case; the class identifier has 36
// hexadecimal digits and dashes, in either case, optionally in braces and optionally followed by
// ":". The class need not be registered: binding finds that out. *pchEaten receives the number of
// characters parsed (the whole name on success, 0 on failure). E_INVALIDARG for a null bind
// context, name or out pointer; MK_E_SYNTAX for any other display name; E_OUTOFMEMORY. *ppmk is
// null on failure.
HRESULT MkParseDisplayName(LPBC pbc, LPCOLESTR szUserName, ULONG* pchEaten, LPMONIKER* ppmk);
