// The picture object over a bitmap or an icon, and OleCreatePictureIndirect.
#include "platform/oleaut32/picture.h"

#include "platform/ole32/com_object.h"

namespace {

// HIMETRIC (hundredths of a millimetre) of a pixel count at 96 pixels to the inch.
LONG Himetric(LONG pixels) {
    // An inch is 2540 units, and adding 48, half the divisor, rounds to the nearest: 48 pixels
    // give (121920 + 48) / 96 = 1270. The product is formed in long long because it can exceed a
    // LONG.
    return static_cast<LONG>((static_cast<long long>(pixels) * 2540 + 48) / 96);
}

// Keeps the handle and the pixel size read at creation. The getters answer from these fields
// alone, so they do not look the image up again.
class CPicture : public IPicture, public platform::ComObjectRoot {
public:
    CPicture(SHORT type, void* handle, const platform::PixelImage& image, bool own)
        : m_type(type), m_handle(handle), m_width(image.width), m_height(image.height), m_own(own) {}
    ~CPicture() override {
        if (!m_own) {
            return;
        }
        // The type chooses the matching destroy call. The else branch can assume a bitmap because
        // OleCreatePictureIndirect lets only icons and bitmaps through.
        if (m_type == PICTYPE_ICON) {
            DestroyIcon(static_cast<HICON>(m_handle));
        } else {
            DeleteObject(m_handle);
        }
    }

    HRESULT STDMETHODCALLTYPE get_Handle(OLE_HANDLE* pHandle) override {
        if (pHandle == nullptr) {
            return E_POINTER;
        }
        *pHandle = reinterpret_cast<OLE_HANDLE>(m_handle);
        return S_OK;
    }
    // Reports no palette, whatever the description's hpal held; that field is not read at
    // creation.
    HRESULT STDMETHODCALLTYPE get_hPal(OLE_HANDLE* phPal) override {
        if (phPal == nullptr) {
            return E_POINTER;
        }
        *phPal = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Type(SHORT* pType) override {
        if (pType == nullptr) {
            return E_POINTER;
        }
        *pType = m_type;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Width(OLE_XSIZE_HIMETRIC* pWidth) override {
        if (pWidth == nullptr) {
            return E_POINTER;
        }
        *pWidth = Himetric(m_width);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Height(OLE_YSIZE_HIMETRIC* pHeight) override {
        if (pHeight == nullptr) {
            return E_POINTER;
        }
        *pHeight = Himetric(m_height);
        return S_OK;
    }

protected:
    void* FindInterface(REFIID riid) override {
        // The cast is needed because the result is a void*: with two base classes, the object's
        // own address need not be that of its IPicture part.
        return IsEqualIID(riid, IID_IPicture) ? static_cast<IPicture*>(this) : nullptr;
    }

private:
    SHORT m_type;
    // An HICON or an HBITMAP, as m_type says.
    void* m_handle;
    LONG m_width;
    LONG m_height;
    // Whether the destructor destroys m_handle; when false the handle must be destroyed by its
    // owner.
    bool m_own;
};

} // namespace

HRESULT OleCreatePictureIndirect(LPPICTDESC lpPictDesc, REFIID riid, BOOL fOwn, LPVOID* lplpvObj) {
    if (lplpvObj == nullptr) {
        return E_POINTER;
    }
    *lplpvObj = nullptr;
    // The least size covers the two UINTs and one handle, 4 + 4 + 8 = 16 bytes with 64-bit
    // pointers. A bitmap description that ends before hpal is therefore accepted.
    if (lpPictDesc == nullptr || lpPictDesc->cbSizeofstruct < sizeof(UINT) * 2 + sizeof(void*)) {
        return E_INVALIDARG;
    }
    const platform::PixelImage* image = nullptr;
    void* handle = nullptr;
    if (lpPictDesc->picType == static_cast<UINT>(PICTYPE_ICON)) {
        handle = lpPictDesc->icon.hicon;
        image = platform::IconImage(lpPictDesc->icon.hicon);
    } else if (lpPictDesc->picType == static_cast<UINT>(PICTYPE_BITMAP)) {
        handle = lpPictDesc->bmp.hbitmap;
        image = platform::BitmapImage(lpPictDesc->bmp.hbitmap);
    }
    // Still null for an unsupported picType as well as for a handle without an image, so this one
    // test refuses both.
    if (image == nullptr) {
        return E_INVALIDARG;
    }
    // Asked before the picture exists, so that a refusal leaves an owned handle with the caller.
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IPicture)) {
        return E_NOINTERFACE;
    }
    // The constructor copies the width and height out of *image, so the picture keeps no pointer
    // to it.
    return platform::ComObject<CPicture>::CreateInstance(nullptr, nullptr, riid, lplpvObj,
                                                         static_cast<SHORT>(lpPictDesc->picType), handle,
                                                         *image, fOwn != FALSE);
}
