// File searches: FindFirstFileW, FindNextFileW and FindClose over one folder, with the wildcards
// "*" and "?" in the last component, matched case-insensitively. Entries come sorted by name,
// case-insensitively, as NTFS lists them.
#pragma once

#include <string_view>

#include "platform/winapi/file_attributes.h"
#include "platform/winapi/types.h"

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    WCHAR cFileName[MAX_PATH];
    WCHAR cAlternateFileName[14];
};
using PWIN32_FIND_DATAW = WIN32_FIND_DATAW*;
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;

// INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND when nothing matches, ERROR_PATH_NOT_FOUND
// when the folder does not exist.
HANDLE FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData);
// FALSE with ERROR_NO_MORE_FILES after the last entry.
BOOL FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData);
BOOL FindClose(HANDLE hFindFile);

namespace platform {

// Whether name matches pattern: "*" stands for any run of characters, "?" for one character,
// every other character for itself regardless of ASCII letter case.
bool MatchesWildcard(std::u16string_view name, std::u16string_view pattern);

} // namespace platform
