// GetSystemDirectoryW, GetWindowsDirectoryW and GetSystemWow64DirectoryW.
#include "platform/kernel32/system_folders.h"

#include <string_view>

namespace platform {
namespace {

// Copies a folder text the way the Get...Directory calls do.
UINT CopyFolder(std::u16string_view folder, LPWSTR buffer, UINT size) {
    // The comparison is <= because the terminator needs a place too. The 19 characters of
    // C:\Windows\System32 with size 19 return 20 and write nothing; with size 20 they are copied
    // and 19 is returned. A null buffer gets the needed size whatever size says.
    if (buffer == nullptr || size <= folder.size()) {
        return static_cast<UINT>(folder.size() + 1);
    }
    folder.copy(buffer, folder.size());
    // The view's copy writes no terminator. This index is in range because size is greater than
    // the length here.
    buffer[folder.size()] = 0;
    return static_cast<UINT>(folder.size());
}

} // namespace
} // namespace platform

UINT GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize) {
    return platform::CopyFolder(platform::kSystemFolder, lpBuffer, uSize);
}

UINT GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize) {
    return platform::CopyFolder(platform::kWindowsFolder, lpBuffer, uSize);
}

UINT GetSystemWow64DirectoryW(LPWSTR lpBuffer, UINT uSize) {
    return platform::CopyFolder(platform::kWow64Folder, lpBuffer, uSize);
}
