// The caller's process id, and opening a file mapping and attaching a buffer as the caller.
#include "hal/service/scanner/connection/CallerIdentity.h"

#include "interfaces/RasterMemoryManager.h"
#include "platform/ole32/remote/call_context.h"

DWORD CallerProcessId(DWORD dwClaimed) {
    platform::ComCaller caller;
    if (!platform::GetComCaller(&caller)) {
        return dwClaimed;
    }
    return caller.processId;
}

HANDLE OpenFileMappingAsCaller(const WCHAR* pszName) {
    // Impersonation fails when no remote call is being served; the open then runs with the
    // process's own rights.
    const bool bImpersonating = SUCCEEDED(CoImpersonateClient());
    HANDLE hMapping = OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, pszName);
    // Saved before reverting, since CoRevertToSelf may overwrite the thread's last error.
    const DWORD dwError = GetLastError();
    if (bImpersonating) {
        CoRevertToSelf();
    }
    SetLastError(dwError);
    return hMapping;
}

HRESULT AttachBufferAsCaller(IVBuffer* pBuffer, BSTR bstrName) {
    const bool bImpersonating = SUCCEEDED(CoImpersonateClient());
    const HRESULT hr = pBuffer->put_Name(bstrName);
    // Reverts only what was impersonated, and before returning, so the thread does not go on with
    // the caller's rights.
    if (bImpersonating) {
        CoRevertToSelf();
    }
    return hr;
}
