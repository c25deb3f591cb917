// What an in-process server module's self-registration does around its registrar scripts, as the
// class library does it: the scripts come from the module's "REGISTRY" resources and run with the
// module's replacements, in the system's default locale; the type library is registered for the
// machine or the user; DllInstall's "user" switches to per-user registration.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "platform/oleaut32/type_library.h"
#include "platform/winapi/types.h"

namespace platform {

using ScriptReplacements = std::initializer_list<std::pair<const char16_t*, std::u16string>>;

// Runs the module's "REGISTRY" resource id with the replacements (the first definition of a name
// wins); E_UNEXPECTED when the module does not carry the script.
HRESULT RunResourceScript(HMODULE module, WORD id, bool doRegister, bool perUser,
                          ScriptReplacements replacements);

// The full path of the module; empty when it does not fit MAX_PATH characters.
std::u16string ModuleFilePath(HMODULE module);

HRESULT RegisterModuleTypeLibrary(const TypeLibraryDescription& library, const std::u16string& path,
                                  bool perUser);
HRESULT UnregisterModuleTypeLibrary(const TypeLibraryDescription& library, bool perUser);

// A module's registration as the class library makes it: its module script, then its class
// script, then its type library; the first failure is the answer. The unregistration undoes them
// in the other order (class script, type library, module script) and runs every step whatever
// an earlier one answered. Each script callable runs its script for registration (true) or
// unregistration (false). Both run in the system's default locale.
using ScriptRun = HRESULT (*)(bool doRegister);
HRESULT RegisterModuleParts(ScriptRun moduleScript, ScriptRun classScript,
                            const TypeLibraryDescription& library, const std::u16string& path, bool perUser);
HRESULT UnregisterModuleParts(ScriptRun moduleScript, ScriptRun classScript,
                              const TypeLibraryDescription& library, bool perUser);

// DllInstall's command line "user" in any case, compared over five characters so that nothing
// may follow.
bool IsPerUserInstallSwitch(LPCWSTR pszCmdLine);

// The thread's locale set to the system's default for the life of the object.
class SystemLocaleScope {
public:
    SystemLocaleScope();
    ~SystemLocaleScope();
    SystemLocaleScope(const SystemLocaleScope&) = delete;
    SystemLocaleScope& operator=(const SystemLocaleScope&) = delete;

private:
    LCID m_saved;
};

} // namespace platform
