// The built low-level driver laid where the HAL service finds it: in the maker's common-files
// folder of the test's prefix, which leads the process's Path as the service puts it there, and
// loaded by its bare name with LoadLibraryW, its two exports bound by name.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "interfaces/ScanLLD.h"
#include "platform/win32.h"
#include "testing/platform/TestFiles.h"

namespace test_scanlld {

// The maker's common-files folder of the prefix, with its trailing backslash.
inline std::u16string CommonFilesFolder() {
    WCHAR folder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES_COMMON, nullptr, SHGFP_TYPE_CURRENT, folder))) {
        ADD_FAILURE() << "no common-files folder";
        return {};
    }
    return std::u16string(folder) + u"\\Morvaleen\\";
}

// Copies the built module (its host path) into the folder and puts the folder in front of Path;
// false when the module was not built or cannot be laid there.
inline bool Install(const char* builtModule) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(builtModule, ec)) {
        return false;
    }
    const std::u16string folder = CommonFilesFolder();
    test_files::MakeFolder(folder);
    const std::filesystem::path target = std::filesystem::path(test_files::Host(folder)) / "scanlld.dll";
    if (!std::filesystem::copy_file(builtModule, target, std::filesystem::copy_options::overwrite_existing,
                                    ec)) {
        return false;
    }
    WCHAR path[8192] = {};
    const DWORD length = GetEnvironmentVariableW(u"Path", path, 8192);
    const std::u16string newPath = folder + u";" + std::u16string(path, length < 8192 ? length : 0);
    return SetEnvironmentVariableW(u"Path", newPath.c_str()) != FALSE;
}

// The module loaded by name, its exports bound; unloaded at the end of the scope.
class LoadedModule {
public:
    LoadedModule() {
        m_hModule = LoadLibraryW(u"scanlld.dll");
        if (m_hModule == nullptr) {
            ADD_FAILURE() << "LoadLibraryW(scanlld.dll) failed with " << GetLastError();
            return;
        }
        Control = reinterpret_cast<PFN_LLD_CONTROL>(GetProcAddress(m_hModule, kLLDControlExport));
        Read = reinterpret_cast<PFN_LLD_READ>(GetProcAddress(m_hModule, kLLDReadExport));
        if (Control == nullptr || Read == nullptr) {
            ADD_FAILURE() << "scanlld.dll lacks Control or Read";
        }
    }
    ~LoadedModule() {
        if (m_hModule != nullptr) {
            FreeLibrary(m_hModule);
        }
    }
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    bool IsLoaded() const { return Control != nullptr && Read != nullptr; }
    HMODULE Handle() const { return m_hModule; }

    PFN_LLD_CONTROL Control = nullptr;
    PFN_LLD_READ Read = nullptr;

private:
    HMODULE m_hModule = nullptr;
};

} // namespace test_scanlld
