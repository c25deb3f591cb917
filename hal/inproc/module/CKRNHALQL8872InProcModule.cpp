// halinproc.dll: the in-process server of the coclass KRNHALQL8872InProc with the registration of
// its proxied interface, its self-registration (machine-wide or per user) and the diagnostics
// thread that runs while its class objects are out.
#include <string>

#include "hal/inproc/CKRNHALQL8872InProc.h"
#include "platform/atl/module_scripts.h"
#include "platform/atl/registrar.h"
#include "platform/core/entry_guard.h"
#include "platform/kernel32/loader/modules.h"
#include "platform/ole32/class_factory.h"
#include "platform/ole32/remote/proxy_registration.h"
#include "platform/winapi/guid.h"
#include "platform/winapi/module_export.h"
#include "support/diagsink/DiagSinkThread.h"
#include "support/utilities/ProcessSetup.h"

namespace {

// Resource numbers of the two registration scripts; they have to match the resources built into
// this module.
constexpr WORD kAppIdScript = 101;
constexpr WORD kClassScript = 104;
constexpr char16_t kModuleBaseName[] = u"halinproc";

// Made at first use and shared: the class objects get its address in DllGetClassObject, and
// DllCanUnloadNow reads its count.
platform::ServerLocks& ModuleLocks() {
    static platform::ServerLocks locks;
    return locks;
}

// The module is found by the address of a function inside it, so the answer depends neither on its
// file name nor on DllMain having run.
HMODULE Self() {
    return platform::ModuleFromAddress(reinterpret_cast<const void*>(&ModuleLocks));
}

// The registration texts, made once the module is loaded.
struct RegistrationTexts {
    std::u16string appId = platform::FormatGuid(APPID_KRNHALQL8872InProc);
    std::u16string classId = platform::FormatGuid(CLSID_KRNHALQL8872InProc);
    std::u16string typeLibId = platform::FormatGuid(LIBID_KRNHALQL8872InProcLib);
    std::u16string categoryId = platform::FormatGuid(CATID_KRNModule);
};

// Both scripts read these texts, so registering and unregistering substitute the same identifiers.
const RegistrationTexts& Texts() {
    static const RegistrationTexts texts;
    return texts;
}

// Type library version 1.0, language-neutral, for 64-bit Windows.
const platform::TypeLibraryDescription& TypeLibrary() {
    static const platform::TypeLibraryDescription description = {
        {LIBID_KRNHALQL8872InProcLib, 0, SYS_WIN64, 1, 0, 0}, u"KRNHALQL8872InProc 1.0 Type Library"};
    return description;
}

// The merged proxy and stub: one interface, IDispatch's seven entries and the five of the
// IKRNHAL face.
const ProxyFileInfo** ProxyFiles() {
    static const ProxyInterfaceInfo interfaces[] = {{&IID_IKRNHALQL8872InProc, u"IKRNHALQL8872InProc", 12}};
    static const ProxyFileInfo file{interfaces, 1};
    // The null entry ends the list. All three tables are static because callers use the returned
    // pointer after this function has returned.
    static const ProxyFileInfo* files[] = {&file, nullptr};
    return files;
}

// Read afresh at each call, so the switch has to be set before a registration step starts;
// DllInstall does so.
bool PerUser() {
    return AtlPerUserRegistrationSwitch();
}

HRESULT RunAppIdScript(bool doRegister) {
    return platform::RunResourceScript(Self(), kAppIdScript, doRegister, PerUser(),
                                       {{u"APPID", Texts().appId}, {u"QZ_INPROC_NAME", kModuleBaseName}});
}

// One script serves both directions, chosen by doRegister. MODULE is the full path this module was
// loaded from, so the registration names that very file.
HRESULT RunClassScript(bool doRegister) {
    return platform::RunResourceScript(Self(), kClassScript, doRegister, PerUser(),
                                       {{u"APPID", Texts().appId},
                                        {u"SHORT_NAME", u"QL8872"},
                                        {u"HAL_CLSID", Texts().classId},
                                        {u"TLB_ID", Texts().typeLibId},
                                        {u"MODULE", platform::ModuleFilePath(Self())},
                                        {u"KRN_MODULE_CATEGORY_ID", Texts().categoryId}});
}

HRESULT RegisterModule() {
    return platform::RegisterModuleParts(&RunAppIdScript, &RunClassScript, TypeLibrary(),
                                         platform::ModuleFilePath(Self()), PerUser());
}

HRESULT UnregisterModule() {
    return platform::UnregisterModuleParts(&RunAppIdScript, &RunClassScript, TypeLibrary(), PerUser());
}

// The proxy is registered only once the module's own parts are in; a failure there is returned
// with the proxy untouched.
HRESULT RegisterServer() {
    HRESULT hr = RegisterModule();
    if (SUCCEEDED(hr)) {
        hr = NdrDllRegisterProxy(Self(), ProxyFiles(), nullptr);
    }
    return hr;
}

HRESULT UnregisterServer() {
    // The proxy steps run even if this fails, so one failure does not stop the rest of the
    // removal.
    HRESULT hr = UnregisterModule();
    // The proxy's keys are written and removed again, so that none are left whatever was there.
    const HRESULT hrProxy = NdrDllRegisterProxy(Self(), ProxyFiles(), nullptr);
    const HRESULT hrRemoved = NdrDllUnregisterProxy(Self(), ProxyFiles(), nullptr);
    // The earliest failure is the one reported. If the module's parts went but writing the proxy
    // keys failed, that failure is returned even where the removal then succeeded.
    if (SUCCEEDED(hr)) {
        hr = FAILED(hrProxy) ? hrProxy : hrRemoved;
    }
    return hr;
}

} // namespace

KRN_EXPORT BOOL DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
    if (dwReason == DLL_PROCESS_ATTACH) {
        SetModuleInstance(hInstance);
        AddCommonFilesToPath(u"Morvaleen2010");
    }
    return TRUE;
}

KRN_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    return platform::GuardHresult([&] {
        // Runs for each request, before the class identifier is looked at, so a request for a
        // class refused below has made this call too.
        StartDiagSink(u"Morvaleen", u"halinprocHAL");
        return platform::GetModuleClassObject(rclsid, CLSID_KRNHALQL8872InProc, &CKRNHALQL8872InProc::Create,
                                              &ModuleLocks(), riid, ppv);
    });
}

KRN_EXPORT HRESULT DllCanUnloadNow() {
    if (ModuleLocks().Count() != 0) {
        return S_FALSE;
    }
    // COM may unload the module once it sees S_OK, so the diagnostics thread is stopped first.
    // While locks remain, S_FALSE leaves it running.
    StopDiagSink();
    return S_OK;
}

KRN_EXPORT HRESULT DllRegisterServer() {
    return platform::GuardHresult([] { return RegisterServer(); });
}

KRN_EXPORT HRESULT DllUnregisterServer() {
    return platform::GuardHresult([] { return UnregisterServer(); });
}

KRN_EXPORT HRESULT DllInstall(BOOL bInstall, LPCWSTR pszCmdLine) {
    return platform::GuardHresult([&] {
        // Has to come before either branch, since the scripts and the type library steps ask
        // PerUser() as they run. It applies to removal as well as installation.
        if (platform::IsPerUserInstallSwitch(pszCmdLine)) {
            AtlSetPerUserRegistration(true);
        }
        if (!bInstall) {
            return UnregisterServer();
        }
        const HRESULT hr = RegisterServer();
        if (FAILED(hr)) {
            // Takes back whatever a half-done registration left. Its own result is dropped, so the
            // caller sees why the registration failed.
            UnregisterServer();
        }
        return hr;
    });
}
