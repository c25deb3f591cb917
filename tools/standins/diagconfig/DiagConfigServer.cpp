// The in-process server module of the diagnostics-configuration stand-in: its class object, its
// unload check and its self-registration.
#include "COrvDiagConfig.h"
#include "DiagConfigModule.h"
#include "platform/atl/module_registration.h"
#include "platform/kernel32/loader/modules.h"
#include "platform/ole32/class_factory.h"
#include "platform/winapi/module_export.h"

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
    const HMODULE self = platform::ModuleFromAddress(reinterpret_cast<const void*>(&RunScript));
    return platform::RunModuleScript(self, kScript, {{u"CLSID", CLSID_OrvDiagConfig}}, doRegister, false);
}

} // namespace

platform::ServerLocks& diagconfig::ModuleLocks() {
    static platform::ServerLocks locks;
    return locks;
}

std::atomic<LONG>& diagconfig::ChangesNoticed() {
    static std::atomic<LONG> changes{0};
    return changes;
}

KRN_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    return platform::GetModuleClassObject(rclsid, CLSID_OrvDiagConfig,
                                          &platform::ComObject<COrvDiagConfig>::Create,
                                          &diagconfig::ModuleLocks(), riid, ppv);
}

KRN_EXPORT HRESULT DllCanUnloadNow() {
    return diagconfig::ModuleLocks().Count() == 0 ? S_OK : S_FALSE;
}

KRN_EXPORT HRESULT DllRegisterServer() {
    return RunScript(true);
}

KRN_EXPORT HRESULT DllUnregisterServer() {
    return RunScript(false);
}

// For tests: the objects, class objects and server locks the module counts now.
KRN_EXPORT LONG DiagConfigLocks() {
    return diagconfig::ModuleLocks().Count();
}

// For tests: the changes of the file the module's objects have noticed so far.
KRN_EXPORT LONG DiagConfigChangesNoticed() {
    return diagconfig::ChangesNoticed().load();
}
