// The in-process server module of the diagnostics-configuration stand-in: its class object, its
// unload check and its self-registration.
#include "COrvDiagConfig.h"
#include "DiagConfigModule.h"
#include "platform/com/class_factory.h"
#include "platform/com/guid_strings.h"
#include "platform/com/registrar.h"
#include "platform/modules.h"

#define DIAGCONFIG_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr char16_t kScript[] = uR"(HKCR
{
    NoRemove CLSID
    {
        ForceRemove '%CLSID%' = s 'OrvDiagConfig Class'
        {
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Both'
            }
        }
    }
}
)";

HRESULT RunScript(bool doRegister) {
    WCHAR path[MAX_PATH] = {};
    const HMODULE self = platform::ModuleFromAddress(reinterpret_cast<const void*>(&RunScript));
    const DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return E_FAIL;
    }
    CRegObject registrar;
    registrar.SetPerUserRegistration(false);
    registrar.AddReplacement(u"MODULE", path);
    registrar.AddReplacement(u"CLSID", platform::FormatGuid(CLSID_OrvDiagConfig).c_str());
    return doRegister ? registrar.StringRegister(kScript) : registrar.StringUnregister(kScript);
}

} // namespace

platform::ServerLocks& diagconfig::ModuleLocks() {
    static platform::ServerLocks locks;
    return locks;
}

DIAGCONFIG_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    if (!IsEqualCLSID(rclsid, CLSID_OrvDiagConfig)) {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    try {
        return platform::ClassFactory::Create(&platform::ComObject<COrvDiagConfig>::Create, &diagconfig::ModuleLocks(),
                                              riid, ppv);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

DIAGCONFIG_EXPORT HRESULT DllCanUnloadNow() {
    return diagconfig::ModuleLocks().Count() == 0 ? S_OK : S_FALSE;
}

DIAGCONFIG_EXPORT HRESULT DllRegisterServer() {
    try {
        return RunScript(true);
    } catch (...) {
        return E_FAIL;
    }
}

DIAGCONFIG_EXPORT HRESULT DllUnregisterServer() {
    try {
        return RunScript(false);
    } catch (...) {
        return E_FAIL;
    }
}

// For tests: the objects, class objects and server locks the module counts now.
DIAGCONFIG_EXPORT LONG DiagConfigLocks() {
    return diagconfig::ModuleLocks().Count();
}
