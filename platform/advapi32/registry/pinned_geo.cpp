// The GEO id a prefix pins for every locale (platform/kernel32/locale_info.h): kernel32 reads it
// through the reader installed here, since the registry stands above kernel32.
#include "platform/advapi32/registry/registry.h"
#include "platform/kernel32/locale_info.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

constexpr WCHAR kGeoKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Nls\\Geo";
constexpr WCHAR kGeoValue[] = u"Nation";

// The prefix's pinned GEO id, or 0.
DWORD PinnedGeoId() {
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kGeoKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS) {
        return 0;
    }
    DWORD dwType = 0;
    DWORD dwValue = 0;
    DWORD cbValue = sizeof(dwValue);
    const LSTATUS status =
        RegQueryValueExW(hKey, kGeoValue, nullptr, &dwType, reinterpret_cast<BYTE*>(&dwValue), &cbValue);
    RegCloseKey(hKey);
    if (status != ERROR_SUCCESS || dwType != REG_DWORD || cbValue != sizeof(dwValue)) {
        return 0;
    }
    return dwValue;
}

const bool g_pinnedGeoIdReaderInstalled = [] {
    SetPinnedGeoIdReader(&PinnedGeoId);
    return true;
}();

} // namespace
} // namespace platform
