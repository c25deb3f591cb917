// The two exports of scanlld.dll as a caller binds them by name with GetProcAddress.
#pragma once

#include "platform/oleaut32/bstr.h"
#include "platform/winapi/types.h"

// 1 when the operation succeeded, 0 when it failed; *pstrResult receives the Result text.
using PFN_LLD_CONTROL = int (*)(void* pvDevHandle, DWORD dwControlCode, BSTR strIn, BSTR* pstrOut, void* pIn,
                                SIZE_T stSizeIn, void* pOut, SIZE_T* pstSizeOut, BSTR* pstrResult);
// 1 for a chunk; 0 with the Result text in *pstrMetaOut.
using PFN_LLD_READ = int (*)(void* pvDevHandle, BYTE* pbyBufferOut, SIZE_T* pstActualSizeOut,
                             BSTR* pstrMetaOut, DWORD* pdwBoundary);
