// scanlld.dll: its two exports and its entry. Nothing raised inside crosses them: a failed
// operation answers 0, as the driver's own failures do.
#include "interfaces/ScanLLD.h"
#include "lld/core/module/ExportedInterface.h"
#include "platform/core/entry_guard.h"
#include "platform/kernel32/loader/modules.h"
#include "platform/winapi/module_export.h"

KRN_EXPORT int Control(void* pvDevHandle, DWORD dwControlCode, BSTR strIn, BSTR* pstrOut, void* pIn,
                       SIZE_T stSizeIn, void* pOut, SIZE_T* pstSizeOut, BSTR* pstrResult) {
    return platform::GuardAnswer(0, [&] {
        return DoControl(pvDevHandle, dwControlCode, strIn, pstrOut, pIn, stSizeIn, pOut, pstSizeOut,
                         pstrResult);
    });
}

KRN_EXPORT int Read(void* pvDevHandle, BYTE* pbyBufferOut, SIZE_T* pstActualSizeOut, BSTR* pstrMetaOut,
                    DWORD* pdwBoundary) {
    return platform::GuardAnswer(
        0, [&] { return DoRead(pvDevHandle, pbyBufferOut, pstActualSizeOut, pstrMetaOut, pdwBoundary); });
}

KRN_EXPORT BOOL DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
    if (dwReason == DLL_PROCESS_ATTACH) {
        platform::GuardWithoutAnswer([&] { AttachModule(hInstance); });
    }
    return TRUE;
}
