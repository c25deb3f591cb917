// VARIANT, with the types the system stores in it: VT_EMPTY, VT_I4, VT_UI4, VT_I8, VT_BSTR,
// VT_ARRAY | VT_UI1, interface pointers, and the other plain numbers, which need no ownership.
// VariantClear and VariantCopy answer DISP_E_BADVARTYPE for any other type.
#pragma once

#include "platform/ole32/com_errors.h"
#include "platform/ole32/com_types.h"
#include "platform/oleaut32/bstr.h"
#include "platform/oleaut32/safearray.h"

struct IUnknown;
struct IDispatch;

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};

// Keeps the value area 16 bytes wide, as on 64-bit Windows.
struct VariantRecordValue {
    PVOID pvRecord;
    PVOID pRecInfo;
};

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        FLOAT fltVal;
        DOUBLE dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        CHAR cVal;
        USHORT uiVal;
        ULONG ulVal;
        ULONGLONG ullVal;
        INT intVal;
        UINT uintVal;
        PVOID byref;
        VariantRecordValue brecVal;
    };
};
using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;
using LPVARIANTARG = VARIANT*;

static_assert(sizeof(VARIANT) == 24, "VARIANT keeps the 64-bit Windows layout");

namespace platform {
// The VARIANT types whose whole value is the 8 bytes of the value area: nothing to own or free.
bool IsPlainNumberType(VARTYPE type);
} // namespace platform

// Makes the VARIANT empty without looking at what it held.
void VariantInit(VARIANTARG* pvarg);
// Frees what the VARIANT owns (its BSTR, array or interface reference) and makes it empty. A
// type it does not know gives DISP_E_BADVARTYPE, a locked array DISP_E_ARRAYISLOCKED; either
// leaves the VARIANT unchanged.
HRESULT VariantClear(VARIANTARG* pvarg);
// Clears the destination, then copies: a BSTR and an array are duplicated, an interface gets a
// reference more, a VT_BYREF value is copied as the reference it is. On failure the destination
// is empty (or, when it could not be cleared, unchanged).
HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc);
