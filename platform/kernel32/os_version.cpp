// GetVersionExW.
#include "platform/kernel32/os_version.h"

#include <cstring>

#include "platform/winapi/errors.h"

// Fills a complete extended record and copies out only the leading part that the caller's size
// covers, which works because both records begin with the same fields in the same order.
BOOL GetVersionExW(LPOSVERSIONINFOW lpVersionInformation) {
    if (lpVersionInformation == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const DWORD size = lpVersionInformation->dwOSVersionInfoSize;
    if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // Zeroed, so the service pack text and numbers and the suite mask read as empty or 0.
    OSVERSIONINFOEXW version{};
    version.dwOSVersionInfoSize = size;
    version.dwMajorVersion = 6;
    version.dwMinorVersion = 2;
    version.dwBuildNumber = 9200;
    version.dwPlatformId = VER_PLATFORM_WIN32_NT;
    version.wProductType = VER_NT_WORKSTATION;
    // Only as many bytes as the caller's record holds.
    std::memcpy(lpVersionInformation, &version, size);
    return TRUE;
}
