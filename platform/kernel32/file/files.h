// Files and folders named by Windows-style paths: creation, removal, attributes, copies and moves.
// Every path goes through the prefix mapping, so names match case-insensitively as on Windows.
#pragma once

#include <string>

#include "platform/winapi/file_attributes.h"
#include "platform/winapi/types.h"

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x00000001;

// The security attributes are accepted and ignored: new folders get the default rights.
BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
BOOL RemoveDirectoryW(LPCWSTR lpPathName);

// FILE_ATTRIBUTE_DIRECTORY for folders; READONLY when the owner may not write; NORMAL for a file
// with no other attribute. INVALID_FILE_ATTRIBUTES with ERROR_FILE_NOT_FOUND or, when the folder
// part does not exist either, ERROR_PATH_NOT_FOUND.
DWORD GetFileAttributesW(LPCWSTR lpFileName);

BOOL DeleteFileW(LPCWSTR lpFileName);

// Copies content and mode. With bFailIfExists an existing target fails with ERROR_FILE_EXISTS.
BOOL CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists);

// A file or folder to a new name on the same drive; an existing target fails with
// ERROR_ALREADY_EXISTS unless MOVEFILE_REPLACE_EXISTING is given (files only).
BOOL MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName);
BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags);

namespace platform {

// The Win32 error for an errno value of a call on hostPath: ENOENT becomes ERROR_PATH_NOT_FOUND
// when the folder that should hold hostPath is missing too, as Windows tells the two apart; any
// other value maps as Win32ErrorFromErrno (platform/core/win32_error.h) maps it.
DWORD FileErrorFromErrno(int errnoValue, const std::string& hostPath);

// The host path of a Windows-style path, or empty with ERROR_PATH_NOT_FOUND (null path:
// ERROR_INVALID_PARAMETER) when the path names nothing on the host.
std::string HostPathOrError(LPCWSTR windowsPath);

} // namespace platform
