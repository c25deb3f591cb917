// The registration of a module's merged proxy and stub. Calls between processes are carried by
// the platform's own hand-written proxies, so a module's proxy and stub is only its registration:
// for each interface HKCR\Interface\{iid} (default value the interface's name) with NumMethods and
// ProxyStubClsid32, and the proxy-stub class HKCR\CLSID\{clsid} ("PSFactoryBuffer") whose
// InprocServer32 names the module, with ThreadingModel "Both".
#pragma once

#include "platform/kernel32/loader/modules.h"
#include "platform/ole32/com_errors.h"
#include "platform/ole32/com_types.h"

struct ProxyInterfaceInfo {
    const IID* piid;
    LPCOLESTR name;
    ULONG methodCount;
};

// One proxy file's interfaces.
struct ProxyFileInfo {
    const ProxyInterfaceInfo* pInterfaces;
    USHORT TableSize;
};

// pProxyFileList is null-terminated. A null pclsid takes the first interface's identifier as the
// proxy-stub class, as the proxy compiler's default. The module's path comes from
// GetModuleFileNameW(hDll). The first registry failure is returned as an HRESULT.
HRESULT NdrDllRegisterProxy(HMODULE hDll, const ProxyFileInfo** pProxyFileList, const CLSID* pclsid);
// Removes the interfaces' keys and the proxy-stub class key; missing keys are no failure.
HRESULT NdrDllUnregisterProxy(HMODULE hDll, const ProxyFileInfo** pProxyFileList, const CLSID* pclsid);
