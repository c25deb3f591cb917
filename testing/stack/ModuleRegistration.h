// A built module laid at its place in the test's prefix, and an in-process server laid so and
// registered by its own DllRegisterServer, as its installation does.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/core/prefix.h"
#include "platform/win32.h"

namespace test_modules {

// builtModule: the built module's host path; windowsPath: where it is laid (its folder is made).
// False when it cannot be laid there.
inline bool LayModule(const char* builtModule, const std::u16string& windowsPath) {
    std::error_code ec;
    const std::filesystem::path target(platform::ToHostPath(windowsPath));
    if (target.empty()) {
        return false;
    }
    std::filesystem::create_directories(target.parent_path(), ec);
    return std::filesystem::copy_file(builtModule, target, std::filesystem::copy_options::overwrite_existing,
                                      ec);
}

// What becomes of the module once it registered: unloaded, or loaded for the process's life. A
// process that keeps a module's instrumentation (a fuzzer keeps its coverage counters) must not
// see it unloaded and loaded again elsewhere.
enum class AfterRegistration { Unload, KeepLoaded };

// Lays the module as LayModule does and registers it; false when it does not register either.
inline bool LayAndRegister(const char* builtModule, const std::u16string& windowsPath,
                           AfterRegistration after = AfterRegistration::Unload) {
    if (!LayModule(builtModule, windowsPath)) {
        return false;
    }
    HMODULE hModule = LoadLibraryW(windowsPath.c_str());
    if (hModule == nullptr) {
        return false;
    }
    auto* pfnRegister = reinterpret_cast<HRESULT (*)()>(GetProcAddress(hModule, "DllRegisterServer"));
    const bool bRegistered = pfnRegister != nullptr && pfnRegister() == S_OK;
    if (after == AfterRegistration::Unload) {
        FreeLibrary(hModule);
    }
    return bRegistered;
}

} // namespace test_modules
