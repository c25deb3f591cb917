// Reading the installed scanners' driver keys, bounded, and one driver key's record.
#include "tools/scannerstack/InstalledScanner.h"

#include "platform/win32.h"

namespace scannerstack {
namespace {

// Turns the driver keys under the imaging class key into InstalledScanner records. The listing
// walks the subkeys and the single lookup opens one by name; both fill the record through
// ReadRecord, so they read the same values. Nothing is cached: each call reads the registry
// afresh.
constexpr char16_t kImagingClassKey[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Class\\{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}";
// Bounds a damaged registry cannot push the walk past.
constexpr DWORD kMaxDriverKeys = 1000;

// A missing value, one that is not REG_SZ, or one over 2046 bytes reads as empty text, so callers
// cannot tell these apart.
std::u16string ReadText(HKEY hKey, const char16_t* pszName) {
    WCHAR buffer[1024] = {};
    DWORD dwType = 0;
    // One WCHAR is held back because registry text may be stored unterminated: 10 bytes read put
    // the zero at index 5, and a full 2046 at 1023, the last element.
    DWORD dwSize = sizeof(buffer) - sizeof(WCHAR);
    if (RegQueryValueExW(hKey, pszName, nullptr, &dwType, reinterpret_cast<BYTE*>(buffer), &dwSize) !=
            ERROR_SUCCESS ||
        dwType != REG_SZ) {
        return {};
    }
    buffer[dwSize / sizeof(WCHAR)] = 0;
    return std::u16string(buffer);
}

InstalledScanner ReadRecord(HKEY hKey, const char16_t* pszName) {
    // The values are matched to the members by position, so this order must follow the struct's
    // declaration.
    return InstalledScanner{pszName,
                            ReadText(hKey, u"SymbolicName"),
                            ReadText(hKey, u"FriendlyName"),
                            ReadText(hKey, u"HAL_CLSID"),
                            ReadText(hKey, u"INPROC_CLSID"),
                            ReadText(hKey, u"CONFIG_UI")};
}

} // namespace

// Unlike the listing, this does not filter: a key without HAL classes still gives a record, with
// those fields empty.
std::optional<InstalledScanner> ReadDriverKey(const std::u16string& driverKey) {
    const std::u16string strKey = std::u16string(kImagingClassKey) + u"\\" + driverKey;
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, strKey.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    InstalledScanner scanner = ReadRecord(hKey, driverKey.c_str());
    RegCloseKey(hKey);
    return scanner;
}

std::vector<InstalledScanner> InstalledScanners() {
    std::vector<InstalledScanner> scanners;
    HKEY hClassKey = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kImagingClassKey, 0, KEY_READ, &hClassKey) != ERROR_SUCCESS) {
        return scanners;
    }
    for (DWORD dwIndex = 0; dwIndex < kMaxDriverKeys; ++dwIndex) {
        WCHAR name[256] = {};
        // Set anew on each pass, as the call overwrites it with the length of the name found.
        DWORD dwNameLength = 256;
        if (RegEnumKeyExW(hClassKey, dwIndex, name, &dwNameLength, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        HKEY hKey = nullptr;
        if (RegOpenKeyExW(hClassKey, name, 0, KEY_READ, &hKey) != ERROR_SUCCESS) {
            // One key that cannot be opened does not hide those after it.
            continue;
        }
        InstalledScanner scanner = ReadRecord(hKey, name);
        RegCloseKey(hKey);
        if (!scanner.halClass.empty() && !scanner.inprocClass.empty()) {
            scanners.push_back(std::move(scanner));
        }
    }
    RegCloseKey(hClassKey);
    return scanners;
}

} // namespace scannerstack
