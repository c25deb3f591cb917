// VariantInit, VariantClear and VariantCopy by the ownership of each type.
#include "platform/oleaut32/variant.h"

#include "platform/ole32/unknown.h"
#include "platform/oleaut32/dispatch.h"

namespace platform {

bool IsPlainNumberType(VARTYPE type) {
    switch (type) {
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_ERROR:
    case VT_BOOL:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
        return true;
    default:
        return false;
    }
}

} // namespace platform

namespace {

enum class Ownership { Plain, Text, Interface, ByteArray, Unknown };

Ownership OwnershipOf(VARTYPE vt) {
    if ((vt & VT_BYREF) != 0) {
        // A reference names storage the VARIANT does not own.
        return Ownership::Plain;
    }
    if (vt == VT_EMPTY || vt == VT_NULL || platform::IsPlainNumberType(vt)) {
        return Ownership::Plain;
    }
    switch (vt) {
    case VT_BSTR:
        return Ownership::Text;
    case VT_UNKNOWN:
    case VT_DISPATCH:
        return Ownership::Interface;
    case VT_ARRAY | VT_UI1:
        return Ownership::ByteArray;
    default:
        return Ownership::Unknown;
    }
}

void MakeEmpty(VARIANTARG* pvarg) {
    pvarg->vt = VT_EMPTY;
    pvarg->wReserved1 = 0;
    pvarg->wReserved2 = 0;
    pvarg->wReserved3 = 0;
    pvarg->brecVal = {};
}

} // namespace

void VariantInit(VARIANTARG* pvarg) {
    if (pvarg != nullptr) {
        MakeEmpty(pvarg);
    }
}

HRESULT VariantClear(VARIANTARG* pvarg) {
    if (pvarg == nullptr) {
        return E_INVALIDARG;
    }
    switch (OwnershipOf(pvarg->vt)) {
    case Ownership::Unknown:
        return DISP_E_BADVARTYPE;
    case Ownership::Plain:
        break;
    case Ownership::Text:
        SysFreeString(pvarg->bstrVal);
        break;
    case Ownership::Interface:
        if (pvarg->punkVal != nullptr) {
            pvarg->punkVal->Release();
        }
        break;
    case Ownership::ByteArray:
        if (const HRESULT hr = SafeArrayDestroy(pvarg->parray); FAILED(hr)) {
            return hr;
        }
        break;
    }
    MakeEmpty(pvarg);
    return S_OK;
}

HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc) {
    if (pvargDest == nullptr || pvargSrc == nullptr) {
        return E_INVALIDARG;
    }
    if (pvargDest == pvargSrc) {
        return S_OK;
    }
    const Ownership ownership = OwnershipOf(pvargSrc->vt);
    if (ownership == Ownership::Unknown) {
        return DISP_E_BADVARTYPE;
    }
    if (const HRESULT hr = VariantClear(pvargDest); FAILED(hr)) {
        return hr;
    }
    VARIANT copy = *pvargSrc;
    switch (ownership) {
    case Ownership::Unknown:
    case Ownership::Plain:
        break;
    case Ownership::Text:
        if (pvargSrc->bstrVal != nullptr) {
            // By bytes, so embedded zeros and an odd length survive.
            copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(pvargSrc->bstrVal),
                                                 SysStringByteLen(pvargSrc->bstrVal));
            if (copy.bstrVal == nullptr) {
                return E_OUTOFMEMORY;
            }
        }
        break;
    case Ownership::Interface:
        if (copy.punkVal != nullptr) {
            copy.punkVal->AddRef();
        }
        break;
    case Ownership::ByteArray:
        if (const HRESULT hr = SafeArrayCopy(pvargSrc->parray, &copy.parray); FAILED(hr)) {
            return hr;
        }
        break;
    }
    *pvargDest = copy;
    return S_OK;
}
