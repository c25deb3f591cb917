// The raster memory manager (an outside component that the HAL and its clients use) installed
// into the test's prefix as its own installation lays it: the built module copied into its
// program folder and registered from there.
#pragma once

#include "testing/stack/ModuleRegistration.h"

namespace test_rastermm {

inline constexpr char16_t kModulePath[] = u"C:\\Program Files\\Raster Memory\\rastermm.dll";

// builtModule: the built module's host path. False when it cannot be laid or registered.
inline bool Install(const char* builtModule) {
    return test_modules::LayAndRegister(builtModule, kModulePath);
}

} // namespace test_rastermm
