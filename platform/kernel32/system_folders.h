// The system's own folders, as Windows-style paths inside the prefix's drive C: the Windows
// folder, the system folder where the platform's built-in modules live, and the folder of 32-bit
// system modules.
#pragma once

#include "platform/winapi/types.h"

// "C:\Windows\System32", "C:\Windows" and "C:\Windows\SysWOW64". Each returns the length
// copied (without the terminator), or the size needed (with it) when uSize is too small.
UINT GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize);
UINT GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize);
UINT GetSystemWow64DirectoryW(LPWSTR lpBuffer, UINT uSize);

namespace platform {

inline constexpr char16_t kSystemFolder[] = u"C:\\Windows\\System32";
inline constexpr char16_t kWindowsFolder[] = u"C:\\Windows";
inline constexpr char16_t kWow64Folder[] = u"C:\\Windows\\SysWOW64";

} // namespace platform
