// The Windows version the system sees: 6.2, build 9200, platform NT, as Windows reports itself to
// programs that do not declare a later version.
#pragma once

#include "platform/winapi/types.h"

constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
constexpr BYTE VER_NT_WORKSTATION = 1;

struct OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
};
using LPOSVERSIONINFOW = OSVERSIONINFOW*;

struct OSVERSIONINFOEXW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};
using LPOSVERSIONINFOEXW = OSVERSIONINFOEXW*;

// dwOSVersionInfoSize must be the size of one of the two records (the extended one may be passed
// cast to the basic one); any other size gives FALSE with ERROR_INSUFFICIENT_BUFFER and leaves the
// record unchanged.
BOOL GetVersionExW(LPOSVERSIONINFOW lpVersionInformation);
