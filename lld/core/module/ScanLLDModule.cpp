// scanlld.dll: its two exports and its entry. Nothing raised inside crosses them.
#include <new>

#include "lld/core/ControlCodes.h"
#include "lld/core/module/ExportedInterface.h"
#include "platform/kernel32/loader/modules.h"

#define SCANLLD_EXPORT extern "C" __attribute__((visibility("default")))

SCANLLD_EXPORT int Control(void* pvDevHandle, DWORD dwControlCode, BSTR strIn, BSTR* pstrOut, void* pIn,
                           SIZE_T stSizeIn, void* pOut, SIZE_T* pstSizeOut, BSTR* pstrResult) {
    try {
        return DoControl(pvDevHandle, dwControlCode, strIn, pstrOut, pIn, stSizeIn, pOut, pstSizeOut,
                         pstrResult);
    } catch (...) {
        return 0;
    }
}

SCANLLD_EXPORT int Read(void* pvDevHandle, BYTE* pbyBufferOut, SIZE_T* pstActualSizeOut, BSTR* pstrMetaOut,
                        DWORD* pdwBoundary) {
    try {
        return DoRead(pvDevHandle, pbyBufferOut, pstActualSizeOut, pstrMetaOut, pdwBoundary);
    } catch (...) {
        return 0;
    }
}

SCANLLD_EXPORT BOOL DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
    if (dwReason == DLL_PROCESS_ATTACH) {
        try {
            AttachModule(hInstance);
        } catch (...) {
        }
    }
    return TRUE;
}
