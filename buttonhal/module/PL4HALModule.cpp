// buttonhal.dll: the in-process server of the coclass Scanner_QL8872, with its self-registration
// (machine-wide or per user) under the button application's hardware-module category.
#include <string>

#include "buttonhal/QL8872Scanner.h"
#include "platform/atl/registrar.h"
#include "platform/core/entry_guard.h"
#include "platform/kernel32/loader/modules.h"
#include "platform/kernel32/loader/resources.h"
#include "platform/kernel32/thread_locale.h"
#include "platform/ole32/class_factory.h"
#include "platform/oleaut32/type_library.h"
#include "platform/text/unicode.h"
#include "platform/winapi/guid.h"

#define PL4HAL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr WORD kModuleScript = 101;
constexpr WORD kClassScript = 102;
constexpr char16_t kScriptType[] = u"REGISTRY";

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

const RegistrationTexts& Texts() {
    static const RegistrationTexts texts;
    return texts;
}

HMODULE Self() {
    return platform::ModuleFromAddress(reinterpret_cast<const void*>(&ModuleLocks));
}

std::u16string ModulePath() {
    WCHAR path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(Self(), path, MAX_PATH);
    return length == 0 || length >= MAX_PATH ? std::u16string() : std::u16string(path, length);
}

const platform::TypeLibraryDescription& TypeLibrary() {
    static const platform::TypeLibraryDescription description = {
        {LIBID_QL8872PL4HALLib, 0, SYS_WIN64, 1, 0, 0}, u"QL8872PL4HAL 1.0 Type Library"};
    return description;
}

// The script resource as text; empty when the module does not carry it.
std::u16string ScriptText(WORD id) {
    HRSRC resource = FindResourceW(Self(), MAKEINTRESOURCEW(id), kScriptType);
    if (resource == nullptr) {
        return {};
    }
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(Self(), resource)));
    return bytes == nullptr ? std::u16string() : platform::Utf8ToUtf16(std::string_view(bytes, SizeofResource(Self(), resource)));
}

using Replacements = std::initializer_list<std::pair<const char16_t*, std::u16string>>;

HRESULT RunScript(WORD id, bool doRegister, Replacements replacements) {
    const std::u16string script = ScriptText(id);
    if (script.empty()) {
        return E_UNEXPECTED;
    }
    CRegObject registrar;
    registrar.SetPerUserRegistration(AtlPerUserRegistrationSwitch());
    // The class library adds the module's application identifier to every script it runs.
    HRESULT hr = registrar.AddReplacement(u"APPID", Texts().appId.c_str());
    for (const auto& [name, value] : replacements) {
        if (SUCCEEDED(hr)) {
            hr = registrar.AddReplacement(name, value.c_str());
        }
    }
    if (FAILED(hr)) {
        return hr;
    }
    return doRegister ? registrar.StringRegister(script.c_str()) : registrar.StringUnregister(script.c_str());
}

HRESULT RunClassScript(bool doRegister) {
    return RunScript(kClassScript, doRegister,
                     {{u"SHORT_NAME", u"QL8872"},
                      {u"PL4HAL_CLSID", Texts().classId},
                      {u"TLB_ID", Texts().typeLibId},
                      {u"MODULE", ModulePath()},
                      {u"PL4_MODULE_CATEGORY_ID", Texts().categoryId}});
}

// Scripts run in the system's default locale, as the class library runs them.
class SystemLocaleScope {
public:
    SystemLocaleScope() : m_saved(GetThreadLocale()) { SetThreadLocale(GetSystemDefaultLCID()); }
    ~SystemLocaleScope() { SetThreadLocale(m_saved); }
    SystemLocaleScope(const SystemLocaleScope&) = delete;
    SystemLocaleScope& operator=(const SystemLocaleScope&) = delete;

private:
    LCID m_saved;
};

HRESULT RegisterModule() {
    const SystemLocaleScope locale;
    HRESULT hr = RunScript(kModuleScript, true, {{u"QZ_PL4HAL_NAME", u"buttonhal"}});
    if (SUCCEEDED(hr)) {
        hr = RunClassScript(true);
    }
    if (SUCCEEDED(hr)) {
        const std::u16string path = ModulePath();
        hr = AtlPerUserRegistrationSwitch() ? RegisterTypeLibForUser(&TypeLibrary(), path.c_str(), nullptr)
                                            : RegisterTypeLib(&TypeLibrary(), path.c_str(), nullptr);
    }
    return hr;
}

HRESULT UnregisterModule() {
    const SystemLocaleScope locale;
    HRESULT hr = RunClassScript(false);
    const TLIBATTR& library = TypeLibrary().attributes;
    const HRESULT hrLibrary =
        AtlPerUserRegistrationSwitch()
            ? UnRegisterTypeLibForUser(library.guid, library.wMajorVerNum, library.wMinorVerNum, library.lcid, library.syskind)
            : UnRegisterTypeLib(library.guid, library.wMajorVerNum, library.wMinorVerNum, library.lcid, library.syskind);
    const HRESULT hrModule = RunScript(kModuleScript, false, {{u"QZ_PL4HAL_NAME", u"buttonhal"}});
    if (SUCCEEDED(hr)) {
        hr = FAILED(hrLibrary) ? hrLibrary : hrModule;
    }
    return hr;
}

// "user" in any case, compared over five characters so that nothing may follow.
bool IsUserSwitch(LPCWSTR pszCmdLine) {
    if (pszCmdLine == nullptr) {
        return false;
    }
    constexpr char16_t kUser[] = u"user";
    for (size_t i = 0; i < 5; ++i) {
        char16_t c = pszCmdLine[i];
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
        if (c != kUser[i]) {
            return false;
        }
        if (c == 0) {
            break;
        }
    }
    return true;
}

} // namespace

PL4HAL_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    return platform::GuardHresult([&] {
        return platform::GetModuleClassObject(rclsid, CLSID_Scanner_QL8872,
                                              &platform::ComObject<CQL8872_Scanner>::Create, &ModuleLocks(), riid, ppv);
    });
}

PL4HAL_EXPORT HRESULT DllCanUnloadNow() {
    return ModuleLocks().Count() == 0 ? S_OK : S_FALSE;
}

PL4HAL_EXPORT HRESULT DllRegisterServer() {
    return platform::GuardHresult([] { return RegisterModule(); });
}

PL4HAL_EXPORT HRESULT DllUnregisterServer() {
    return platform::GuardHresult([] { return UnregisterModule(); });
}

PL4HAL_EXPORT HRESULT DllInstall(BOOL bInstall, LPCWSTR pszCmdLine) {
    return platform::GuardHresult([&] {
        if (IsUserSwitch(pszCmdLine)) {
            AtlSetPerUserRegistration(true);
        }
        if (!bInstall) {
            return UnregisterModule();
        }
        const HRESULT hr = RegisterModule();
        if (FAILED(hr)) {
            UnregisterModule();
        }
        return hr;
    });
}
