// buttonhal.dll: the in-process server of the coclass Scanner_QL8872, with its self-registration
// (machine-wide or per user) under the button application's hardware-module category.
#include <string>

#include "buttonhal/QL8872Scanner.h"
#include "platform/atl/module_scripts.h"
#include "platform/atl/registrar.h"
#include "platform/core/entry_guard.h"
#include "platform/kernel32/loader/modules.h"
#include "platform/ole32/class_factory.h"
#include "platform/winapi/guid.h"
#include "platform/winapi/module_export.h"

namespace {

// These ids must match the script resources built into the module.
constexpr WORD kModuleScript = 101;
constexpr WORD kClassScript = 102;

// Created on first use and shared by the class factory and DllCanUnloadNow. Both must use this one
// counter, or the module could be unloaded while objects are alive.
platform::ServerLocks& ModuleLocks() {
    static platform::ServerLocks locks;
    return locks;
}

// The registration texts, made once the module is loaded.
struct RegistrationTexts {
    std::u16string appId = platform::FormatGuid(APPID_QL8872PL4HAL);
    std::u16string classId = platform::FormatGuid(CLSID_Scanner_QL8872);
    std::u16string typeLibId = platform::FormatGuid(LIBID_QL8872PL4HALLib);
    std::u16string categoryId = platform::FormatGuid(CATID_PL4HardwareModule);
};

// A function-local static is built once, on the first call, even when several threads arrive
// together.
const RegistrationTexts& Texts() {
    static const RegistrationTexts texts;
    return texts;
}

// Looks the module up by the address of one of its own functions. A null module name would give
// the host process's executable instead, and the wrong path would be registered.
HMODULE Self() {
    return platform::ModuleFromAddress(reinterpret_cast<const void*>(&ModuleLocks));
}

const platform::TypeLibraryDescription& TypeLibrary() {
    static const platform::TypeLibraryDescription description = {
        {LIBID_QL8872PL4HALLib, 0, SYS_WIN64, 1, 0, 0}, u"QL8872PL4HAL 1.0 Type Library"};
    return description;
}

// Read again for each script and registration call, so the switch has to be set before any of them
// runs.
bool PerUser() {
    return AtlPerUserRegistrationSwitch();
}

// The class library adds the module's application identifier to every script it runs.
HRESULT RunModuleScript(bool doRegister) {
    // One function serves both directions through doRegister. The names on the left must match the
    // placeholders in the script, and the same set is needed when unregistering so that the same
    // keys are addressed.
    return platform::RunResourceScript(Self(), kModuleScript, doRegister, PerUser(),
                                       {{u"APPID", Texts().appId}, {u"QZ_PL4HAL_NAME", u"buttonhal"}});
}

HRESULT RunClassScript(bool doRegister) {
    // Takes the module's current path, so a moved DLL has to be registered again.
    return platform::RunResourceScript(Self(), kClassScript, doRegister, PerUser(),
                                       {{u"APPID", Texts().appId},
                                        {u"SHORT_NAME", u"QL8872"},
                                        {u"PL4HAL_CLSID", Texts().classId},
                                        {u"TLB_ID", Texts().typeLibId},
                                        {u"MODULE", platform::ModuleFilePath(Self())},
                                        {u"PL4_MODULE_CATEGORY_ID", Texts().categoryId}});
}

// The scripts are passed as callbacks, and the same pair goes to UnregisterModule; a part added to
// one belongs in the other too.
HRESULT RegisterModule() {
    return platform::RegisterModuleParts(&RunModuleScript, &RunClassScript, TypeLibrary(),
                                         platform::ModuleFilePath(Self()), PerUser());
}

HRESULT UnregisterModule() {
    return platform::UnregisterModuleParts(&RunModuleScript, &RunClassScript, TypeLibrary(), PerUser());
}

} // namespace

// COM callers expect an HRESULT and no C++ exception, so work that can throw belongs inside the
// guarded lambda. Only CLSID_Scanner_QL8872 is offered here.
KRN_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    return platform::GuardHresult([&] {
        return platform::GetModuleClassObject(rclsid, CLSID_Scanner_QL8872,
                                              &platform::ComObject<CQL8872_Scanner>::Create, &ModuleLocks(),
                                              riid, ppv);
    });
}

// S_OK lets COM unload the DLL, so the count must be zero only when no object or server lock
// remains.
KRN_EXPORT HRESULT DllCanUnloadNow() {
    return ModuleLocks().Count() == 0 ? S_OK : S_FALSE;
}

KRN_EXPORT HRESULT DllRegisterServer() {
    return platform::GuardHresult([] { return RegisterModule(); });
}

KRN_EXPORT HRESULT DllUnregisterServer() {
    return platform::GuardHresult([] { return UnregisterModule(); });
}

KRN_EXPORT HRESULT DllInstall(BOOL bInstall, LPCWSTR pszCmdLine) {
    return platform::GuardHresult([&] {
        // The switch comes first because registering and unregistering both read it through
        // PerUser(). Without it the setting is left as it was.
        if (platform::IsPerUserInstallSwitch(pszCmdLine)) {
            AtlSetPerUserRegistration(true);
        }
        if (!bInstall) {
            return UnregisterModule();
        }
        // A registration that fails halfway is taken back, so no partial entries are left on
        // purpose. The rollback's own result is dropped and the caller gets the first error.
        const HRESULT hr = RegisterModule();
        if (FAILED(hr)) {
            UnregisterModule();
        }
        return hr;
    });
}
