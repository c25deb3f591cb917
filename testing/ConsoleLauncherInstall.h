// The console-session launcher stand-in (tools/standins/consolelauncher) laid into the test's
// prefix and registered by its own DllRegisterServer, as an installation would, so that the
// session moniker finds it.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/win32.h"
#include "testing/TestFiles.h"

namespace test_consolelauncher {

inline constexpr char16_t kFolder[] = u"C:\\Program Files\\Console Launcher";
inline constexpr char16_t kModulePath[] = u"C:\\Program Files\\Console Launcher\\consolelauncher.dll";

// False when the module was not built, cannot be laid there or does not register.
inline bool Install(const char* builtModule) {
    test_files::MakeFolder(kFolder);
    std::error_code ec;
    if (!std::filesystem::copy_file(builtModule, test_files::Host(kModulePath),
                                    std::filesystem::copy_options::overwrite_existing, ec)) {
        return false;
    }
    HMODULE module = LoadLibraryW(kModulePath);
    if (module == nullptr) {
        return false;
    }
    auto* registerServer = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, "DllRegisterServer"));
    const bool registered = registerServer != nullptr && registerServer() == S_OK;
    FreeLibrary(module);
    return registered;
}

} // namespace test_consolelauncher
