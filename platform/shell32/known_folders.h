// The shell's known folders and the system's own folders, as Windows-style paths inside the
// prefix's drive C. There is one program-files folder and one common-files folder: the 32-bit
// names give the same folders, so 32-bit and 64-bit modules name the same files.
#pragma once

#include <string>

#include "platform/kernel32/system_folders.h" // the system's folders, which the shell names too
#include "platform/winapi/types.h"

constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
constexpr int CSIDL_COMMON_APPDATA = 0x0023;
constexpr int CSIDL_WINDOWS = 0x0024;
constexpr int CSIDL_SYSTEM = 0x0025;
constexpr int CSIDL_PROGRAM_FILES = 0x0026;
constexpr int CSIDL_PROGRAM_FILESX86 = 0x002A;
constexpr int CSIDL_PROGRAM_FILES_COMMON = 0x002B;
constexpr int CSIDL_PROGRAM_FILES_COMMONX86 = 0x002C;
constexpr int CSIDL_FLAG_CREATE = 0x8000;
constexpr int CSIDL_FLAG_MASK = 0xFF00;

constexpr DWORD SHGFP_TYPE_CURRENT = 0;
constexpr DWORD SHGFP_TYPE_DEFAULT = 1;

// Fills pszPath (MAX_PATH characters) with the folder, without a trailing backslash, and returns
// S_OK; E_INVALIDARG for a folder it does not know. The folder is created (with its parents)
// only when CSIDL_FLAG_CREATE is given; a failed creation returns the error as an HRESULT.
HRESULT SHGetFolderPathW(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath);

namespace platform {

// The folder of a CSIDL (flags ignored), or empty for one the platform does not know. The
// user's local application data is "C:\Users\<account>\AppData\Local" of the effective user.
std::u16string KnownFolderPath(int csidl);

} // namespace platform
