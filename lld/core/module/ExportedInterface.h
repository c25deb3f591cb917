// The bodies of the module's two exports: the argument checks that a control code's flag bits
// imply, the codes the module answers itself, the table lookup of the handle, and the Result.
#pragma once

#include "platform/oleaut32/bstr.h"
#include "platform/winapi/types.h"

int DoControl(void* pvDevHandle, DWORD dwControlCode, BSTR strIn, BSTR* pstrOut, void* pIn, SIZE_T stSizeIn,
              void* pOut, SIZE_T* pstSizeOut, BSTR* pstrResult);
int DoRead(void* pvDevHandle, BYTE* pbyBufferOut, SIZE_T* pstActualSizeOut, BSTR* pstrMetaOut,
           DWORD* pdwBoundary);

// The module's entry: on attach the instance is kept and the maker's common-files folder put in
// front of Path once per process.
void AttachModule(HINSTANCE hInstance);
