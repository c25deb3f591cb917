// The module's entry points: its class object, its unload check and its self-registration.
#include "ConsoleSessionLauncher.h"
#include "platform/atl/module_registration.h"
#include "platform/atl/registrar.h"
#include "platform/kernel32/loader/modules.h"
#include "platform/ole32/class_factory.h"
#include "platform/winapi/module_export.h"

namespace {

// Serves the launcher class to COM and writes or removes its registry entries. DllMain keeps the
// module handle that RunScript later needs, and g_locks is handed to the class object and decides
// whether the module may be unloaded.
platform::ServerLocks g_locks;
HINSTANCE g_instance = nullptr;

// NoRemove keeps the shared CLSID key when the module is unregistered; ForceRemove clears the
// class's own key before writing it anew.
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

// One script serves both directions, so whatever registration adds is also what unregistration
// takes away.
HRESULT RunScript(bool doRegister) {
    return platform::RunModuleScript(g_instance, kScript, {{u"CLSID", CLSID_ConsoleSessionLauncher}},
                                     doRegister, AtlPerUserRegistrationSwitch());
}

} // namespace

KRN_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_instance = instance;
    }
    return TRUE;
}

KRN_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    return platform::GetModuleClassObject(rclsid, CLSID_ConsoleSessionLauncher,
                                          &platform::ComObject<CConsoleSessionLauncher>::Create, &g_locks,
                                          riid, ppv);
}

KRN_EXPORT HRESULT DllCanUnloadNow() {
    return g_locks.Count() == 0 ? S_OK : S_FALSE;
}

KRN_EXPORT HRESULT DllRegisterServer() {
    return RunScript(true);
}

KRN_EXPORT HRESULT DllUnregisterServer() {
    return RunScript(false);
}
