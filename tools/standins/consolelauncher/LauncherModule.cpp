// The module's entry points: its class object, its unload check and its self-registration.
#include "ConsoleSessionLauncher.h"
#include "platform/com/class_factory.h"
#include "platform/com/registrar.h"
#include "platform/modules.h"

#define LAUNCHER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

platform::ServerLocks g_locks;
HINSTANCE g_instance = nullptr;

constexpr char16_t kScript[] = uR"(HKCR
{
    NoRemove CLSID
    {
        ForceRemove '%CLSID%' = s 'Console Session Launcher'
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
    const DWORD length = GetModuleFileNameW(g_instance, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return E_FAIL;
    }
    CRegObject registrar;
    registrar.SetPerUserRegistration(AtlPerUserRegistrationSwitch());
    HRESULT hr = registrar.AddReplacement(u"MODULE", path);
    if (SUCCEEDED(hr)) {
        hr = registrar.AddReplacement(u"CLSID", platform::FormatGuid(CLSID_ConsoleSessionLauncher).c_str());
    }
    if (FAILED(hr)) {
        return hr;
    }
    return doRegister ? registrar.StringRegister(kScript) : registrar.StringUnregister(kScript);
}

} // namespace

LAUNCHER_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_instance = instance;
    }
    return TRUE;
}

LAUNCHER_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    if (!IsEqualCLSID(rclsid, CLSID_ConsoleSessionLauncher)) {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return platform::ClassFactory::Create(&platform::ComObject<CConsoleSessionLauncher>::Create, &g_locks,
                                          riid, ppv);
}

LAUNCHER_EXPORT HRESULT DllCanUnloadNow() {
    return g_locks.Count() == 0 ? S_OK : S_FALSE;
}

LAUNCHER_EXPORT HRESULT DllRegisterServer() {
    return RunScript(true);
}

LAUNCHER_EXPORT HRESULT DllUnregisterServer() {
    return RunScript(false);
}
