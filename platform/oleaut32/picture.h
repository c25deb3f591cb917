// Pictures: IPicture over a bitmap or an icon (OleCreatePictureIndirect), with the handle, the
// type and the size in HIMETRIC units (96 pixels to the inch). Nothing is rendered.
#pragma once

#include "platform/gdi32/bitmaps.h"
#include "platform/ole32/unknown.h"
#include "platform/user32/icons.h"

// Pointer-sized on this host, where the handles it carries are pointers.
using OLE_HANDLE = UINT_PTR;
using OLE_XSIZE_HIMETRIC = LONG;
using OLE_YSIZE_HIMETRIC = LONG;

constexpr SHORT PICTYPE_UNINITIALIZED = -1;
constexpr SHORT PICTYPE_NONE = 0;
constexpr SHORT PICTYPE_BITMAP = 1;
constexpr SHORT PICTYPE_ICON = 3;

struct PICTDESC {
    UINT cbSizeofstruct;
    UINT picType;
    union {
        struct {
            HBITMAP hbitmap;
            void* hpal;
        } bmp;
        struct {
            HICON hicon;
        } icon;
    };
};
using LPPICTDESC = PICTDESC*;

inline constexpr IID IID_IPicture = {
    0x7BF80980, 0xBF32, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};

// The first methods of IPicture, in its order; drawing and saving are not offered.
struct IPicture : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Handle(OLE_HANDLE* pHandle) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_hPal(OLE_HANDLE* phPal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Type(SHORT* pType) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Width(OLE_XSIZE_HIMETRIC* pWidth) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Height(OLE_YSIZE_HIMETRIC* pHeight) = 0;
};
using LPPICTURE = IPicture*;

template <> struct platform::InterfaceTraits<IPicture> {
    static constexpr const IID& Id() { return IID_IPicture; }
};

// A picture of the bitmap or icon in lpPictDesc (PICTYPE_BITMAP, PICTYPE_ICON), answering riid.
// With fOwn the picture destroys the handle when it is released, else the caller keeps it.
// E_POINTER for a null output, E_INVALIDARG for a bad description or a handle that names no live
// bitmap or icon, E_NOINTERFACE for an interface other than IUnknown and IPicture.
HRESULT OleCreatePictureIndirect(LPPICTDESC lpPictDesc, REFIID riid, BOOL fOwn, LPVOID* lplpvObj);
