// Running a module's "REGISTRY" resource scripts, the module's file path, and registering and unregistering
// its type library.
#include "platform/atl/module_scripts.h"

#include "platform/atl/registrar.h"
#include "platform/kernel32/loader/modules.h"
#include "platform/kernel32/loader/resources.h"
#include "platform/kernel32/thread_locale.h"
#include "platform/text/unicode.h"

namespace platform {
namespace {

// Runs registrar scripts stored as resources in a module, and combines such runs with type library
// registration into one ordered sequence. A script goes from resource bytes to UTF-16 text, then
// to a registrar that has been given the replacements. The combined functions hold a locale scope
// for their whole run, so each script and type library step sees the system's default locale and
// the thread's own comes back on return.
constexpr char16_t kScriptType[] = u"REGISTRY";

// The bytes are read as UTF-8, with the length taken from the resource size because resource data
// need not end in a zero. A missing resource and one without text both come back empty, which
// RunResourceScript answers with E_UNEXPECTED.
std::u16string ScriptText(HMODULE module, WORD id) {
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), kScriptType);
    if (resource == nullptr) {
        return {};
    }
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(module, resource)));
    return bytes == nullptr ? std::u16string()
                            : Utf8ToUtf16(std::string_view(bytes, SizeofResource(module, resource)));
}

} // namespace

HRESULT RunResourceScript(HMODULE module, WORD id, bool doRegister, bool perUser,
                          ScriptReplacements replacements) {
    const std::u16string script = ScriptText(module, id);
    if (script.empty()) {
        return E_UNEXPECTED;
    }
    CRegObject registrar;
    registrar.SetPerUserRegistration(perUser);
    HRESULT hr = S_OK;
    // After a failure the remaining replacements are skipped, so hr still holds the first failure
    // when it is tested below.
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

std::u16string ModuleFilePath(HMODULE module) {
    WCHAR path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    // A length of MAX_PATH means the path was cut off; an empty string is returned rather than a
    // path to the wrong file.
    return length == 0 || length >= MAX_PATH ? std::u16string() : std::u16string(path, length);
}

HRESULT RegisterModuleTypeLibrary(const TypeLibraryDescription& library, const std::u16string& path,
                                  bool perUser) {
    return perUser ? RegisterTypeLibForUser(&library, path.c_str(), nullptr)
                   : RegisterTypeLib(&library, path.c_str(), nullptr);
}

HRESULT UnregisterModuleTypeLibrary(const TypeLibraryDescription& library, bool perUser) {
    const TLIBATTR& a = library.attributes;
    return perUser ? UnRegisterTypeLibForUser(a.guid, a.wMajorVerNum, a.wMinorVerNum, a.lcid, a.syskind)
                   : UnRegisterTypeLib(a.guid, a.wMajorVerNum, a.wMinorVerNum, a.lcid, a.syskind);
}

HRESULT RegisterModuleParts(ScriptRun moduleScript, ScriptRun classScript,
                            const TypeLibraryDescription& library, const std::u16string& path, bool perUser) {
    // The object must stay named and come first: its destructor restores the thread's locale only
    // after the last step has run.
    const SystemLocaleScope locale;
    HRESULT hr = moduleScript(true);
    if (SUCCEEDED(hr)) {
        hr = classScript(true);
    }
    if (SUCCEEDED(hr)) {
        hr = RegisterModuleTypeLibrary(library, path, perUser);
    }
    return hr;
}

HRESULT UnregisterModuleParts(ScriptRun moduleScript, ScriptRun classScript,
                              const TypeLibraryDescription& library, bool perUser) {
    const SystemLocaleScope locale;
    HRESULT hr = classScript(false);
    const HRESULT hrLibrary = UnregisterModuleTypeLibrary(library, perUser);
    const HRESULT hrModule = moduleScript(false);
    if (SUCCEEDED(hr)) {
        // Failures rank in the order the steps ran: class script, type library, module script. If
        // only the library and the module script fail, the library's code is returned.
        hr = FAILED(hrLibrary) ? hrLibrary : hrModule;
    }
    return hr;
}

bool IsPerUserInstallSwitch(LPCWSTR pszCmdLine) {
    if (pszCmdLine == nullptr) {
        return false;
    }
    constexpr char16_t kUser[] = u"user";
    // Five characters cover "user" and its terminating zero. "USER" is folded and matches; "users"
    // fails at index 4, where a zero is expected; "us" fails at index 2, so nothing is read past
    // the end of a shorter string.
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

// The initializer reads the old locale before the body replaces it; the destructor depends on that
// order.
SystemLocaleScope::SystemLocaleScope() : m_saved(GetThreadLocale()) {
    SetThreadLocale(GetSystemDefaultLCID());
}

SystemLocaleScope::~SystemLocaleScope() {
    SetThreadLocale(m_saved);
}

} // namespace platform
