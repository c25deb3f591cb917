// RunModuleScript: a registrar script run with the module's file and its classes' identifiers.
#include "platform/atl/module_registration.h"

#include "platform/atl/registrar.h"
#include "platform/core/entry_guard.h"
#include "platform/kernel32/loader/modules.h"
#include "platform/winapi/guid.h"

namespace platform {

// Reads the module's own path, builds a local registrar with that path and the formatted class
// identifiers as replacements, and runs the script to register or unregister. The replacements
// must be in place before the run, so the first one that fails ends the call before the script is
// touched. The body runs inside GuardHresult, whose result is the caller's answer.
HRESULT RunModuleScript(HMODULE module, const char16_t* script, std::initializer_list<ScriptClass> classes,
                        bool doRegister, bool perUser) {
    return GuardHresult([&]() -> HRESULT {
        WCHAR path[MAX_PATH] = {};
        const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
        // A path cut off to fit gives a length equal to MAX_PATH (260), so 259 characters is the
        // longest accepted.
        if (length == 0 || length >= MAX_PATH) {
            return E_FAIL;
        }
        CRegObject registrar;
        registrar.SetPerUserRegistration(perUser);
        HRESULT hr = registrar.AddReplacement(u"MODULE", path);
        for (const ScriptClass& entry : classes) {
            if (SUCCEEDED(hr)) {
                hr = registrar.AddReplacement(entry.replacement, FormatGuid(entry.clsid).c_str());
            }
        }
        if (FAILED(hr)) {
            return hr;
        }
        return doRegister ? registrar.StringRegister(script) : registrar.StringUnregister(script);
    });
}

} // namespace platform
