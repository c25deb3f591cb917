// The console-session launcher stand-in (tools/standins/consolelauncher) laid into the test's
// prefix and registered by its own DllRegisterServer, as an installation would, so that the
// session moniker finds it.
#pragma once

#include "testing/stack/ModuleRegistration.h"

namespace test_consolelauncher {

inline constexpr char16_t kFolder[] = u"C:\\Program Files\\Console Launcher";
inline constexpr char16_t kModulePath[] = u"C:\\Program Files\\Console Launcher\\consolelauncher.dll";

// False when the module was not built, cannot be laid there or does not register.
inline bool Install(const char* builtModule) {
    return test_modules::LayAndRegister(builtModule, kModulePath);
}

} // namespace test_consolelauncher
