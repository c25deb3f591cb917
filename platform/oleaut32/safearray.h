// SAFEARRAY: the system passes raw bytes through VARIANTs as one-dimensional arrays of VT_UI1
// (VT_ARRAY | VT_UI1). Only that shape exists here: SafeArrayCreate refuses other element types
// and more than one dimension. Descriptor and data are one allocation of the process's heap,
// shared by every module.
#pragma once

#include "platform/ole32/com_errors.h"
#include "platform/ole32/com_types.h"

struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
};
using LPSAFEARRAYBOUND = SAFEARRAYBOUND*;

struct SAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    PVOID pvData;
    SAFEARRAYBOUND rgsabound[1];
};
using LPSAFEARRAY = SAFEARRAY*;

// A new zeroed array of cElements bytes starting at index lLbound; null for an element type other
// than VT_UI1 or when memory runs out.
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements);
// The same with the bound given as a record; null also when cDims is not 1 or rgsabound is null.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound);

// Null is accepted (S_OK); a locked array gives DISP_E_ARRAYISLOCKED and stays.
HRESULT SafeArrayDestroy(SAFEARRAY* psa);
// A new array with the same bounds and bytes; a null source gives a null copy and S_OK.
HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut);

UINT SafeArrayGetDim(SAFEARRAY* psa);
UINT SafeArrayGetElemsize(SAFEARRAY* psa);
// nDim counts from 1; any other dimension gives DISP_E_BADINDEX. The upper bound of an empty
// array is one below its lower bound.
HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound);
HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound);

// Locks the array and gives its data; every access needs its unaccess (E_UNEXPECTED when the
// array is not locked).
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData);
HRESULT SafeArrayUnaccessData(SAFEARRAY* psa);
