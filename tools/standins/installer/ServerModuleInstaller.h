// What an installation does with an in-process COM server module: lays the built module into its
// folder in the prefix and registers it by its own DllRegisterServer, as the system's registration
// tool runs it. The in-process HAL goes into the maker's common-files folder, beside the driver and
// the configuration panel; the raster memory manager into a folder of its own.
#pragma once

#include <string>

#include "platform/winapi/types.h"

inline constexpr char16_t kInProcHalPath[] = u"C:\\Program Files\\Common Files\\Morvaleen\\halinproc.dll";
inline constexpr char16_t kRasterMemoryPath[] = u"C:\\Program Files\\Raster Memory\\rastermm.dll";

// Copies builtModule (a host path) to the Windows path and registers it. ERROR_SUCCESS, the
// platform's error of the step that failed, or ERROR_GEN_FAILURE when the module refused
// its registration.
DWORD InstallServerModule(const std::u16string& builtModule, const std::u16string& targetPath);
