// The self-registration of an in-process server module: its registrar script run with %MODULE%
// set to the module's own file and one replacement per class identifier it names.
#pragma once

#include <initializer_list>

#include "platform/ole32/com_types.h"
#include "platform/winapi/types.h"

namespace platform {

struct ScriptClass {
    const char16_t* replacement; // the name between the percent signs, "CLSID"
    GUID clsid;
};

HRESULT RunModuleScript(HMODULE module, const char16_t* script, std::initializer_list<ScriptClass> classes,
                        bool doRegister, bool perUser);

} // namespace platform
