// Bind contexts: what a moniker's parsing and binding carry along. Nothing here registers bound
// objects or parameters, so the interface holds no methods beyond IUnknown; it exists so that
// MkParseDisplayName and IMoniker::BindToObject receive one, as callers pass it.
#pragma once

#include "platform/ole32/unknown.h"

inline constexpr IID IID_IBindCtx = {
    0x0000000E, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IBindCtx : public IUnknown {};
using LPBINDCTX = IBindCtx*;
using LPBC = IBindCtx*;

template <> struct platform::InterfaceTraits<IBindCtx> {
    static constexpr const IID& Id() { return IID_IBindCtx; }
};

// A new bind context with one reference. reserved must be 0 and ppbc given (E_INVALIDARG
// otherwise); E_OUTOFMEMORY when none can be made. *ppbc is null on failure.
HRESULT CreateBindCtx(DWORD reserved, LPBC* ppbc);
