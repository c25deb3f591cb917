// The raster memory manager (an outside component that the HAL and its clients use) installed
// into the test's prefix as its own installation lays it: the built module copied into its
// program folder and registered from there.
#pragma once

#include <filesystem>
#include <system_error>

#include "platform/core/prefix.h"
#include "platform/win32.h"

namespace test_rastermm {

inline constexpr char16_t kModulePath[] = u"C:\\Program Files\\Raster Memory\\rastermm.dll";

// builtModule: the built module's host path. False when it cannot be laid or registered.
inline bool Install(const char* builtModule) {
    std::error_code ec;
    const std::filesystem::path target = platform::ToHostPath(kModulePath);
    std::filesystem::create_directories(target.parent_path(), ec);
    if (!std::filesystem::copy_file(builtModule, target, std::filesystem::copy_options::overwrite_existing, ec)) {
        return false;
    }
    HMODULE hModule = LoadLibraryW(kModulePath);
    if (hModule == nullptr) {
        return false;
    }
    auto* pfnRegister = reinterpret_cast<HRESULT (*)()>(GetProcAddress(hModule, "DllRegisterServer"));
    const bool bRegistered = pfnRegister != nullptr && pfnRegister() == S_OK;
    FreeLibrary(hModule);
    return bRegistered;
}

} // namespace test_rastermm
