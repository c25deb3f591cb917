// InstallServerModule: the module laid and its DllRegisterServer run.
#include "tools/standins/installer/ServerModuleInstaller.h"

#include <filesystem>
#include <system_error>

#include "platform/core/prefix.h"
#include "platform/text/unicode.h"
#include "platform/win32.h"

// The copy goes through the host path, while the load uses the Windows path of the same file, so
// the module registers from the place where it is laid.
DWORD InstallServerModule(const std::u16string& builtModule, const std::u16string& targetPath) {
    const std::filesystem::path target = platform::ToHostPath(targetPath);
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    std::filesystem::copy_file(platform::Utf16ToUtf8(builtModule), target,
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
        return ERROR_FILE_NOT_FOUND;
    }
    HMODULE hModule = LoadLibraryW(targetPath.c_str());
    if (hModule == nullptr) {
        return GetLastError();
    }
    auto* pfnRegister = reinterpret_cast<HRESULT (*)()>(GetProcAddress(hModule, "DllRegisterServer"));
    // A module without the entry point counts as having refused: E_NOTIMPL is a failure code and
    // ends as ERROR_GEN_FAILURE.
    const HRESULT hr = pfnRegister != nullptr ? pfnRegister() : E_NOTIMPL;
    // Only after the call, since pfnRegister points into the module's code.
    FreeLibrary(hModule);
    return SUCCEEDED(hr) ? ERROR_SUCCESS : ERROR_GEN_FAILURE;
}
