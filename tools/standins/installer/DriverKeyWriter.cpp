// WriteDriverKey: the class key's instance and its text values.
#include "tools/standins/installer/DriverKeyWriter.h"

#include "platform/win32.h"

namespace {

constexpr char16_t kClassKey[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Class\\{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}";

// The byte count covers the terminating null: a value of six characters such as "QL8872" is
// written as (6 + 1) * 2 = 14 bytes. An empty string is still written, as the 2 bytes of its null.
LONG SetText(HKEY hKey, const char16_t* pszName, const std::u16string& strValue) {
    return RegSetValueExW(hKey, pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(strValue.c_str()),
                          static_cast<DWORD>((strValue.size() + 1) * sizeof(char16_t)));
}

} // namespace

// Creates the key or opens the one that exists, so a second run overwrites these four values and
// leaves the others in the key, such as HAL_PATH, as they were.
LONG WriteDriverKey(const DriverKeyValues& values) {
    const std::u16string strKey = std::u16string(kClassKey) + u"\\" + values.strDriverKey;
    HKEY hKey = nullptr;
    LONG lStatus = RegCreateKeyExW(HKEY_LOCAL_MACHINE, strKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                                   &hKey, nullptr);
    if (lStatus != ERROR_SUCCESS) {
        return lStatus;
    }
    const std::pair<const char16_t*, const std::u16string*> entries[] = {
        {u"SymbolicName", &values.strSymbolicName},
        {u"TWAIN_64_PATH", &values.strTwain64Path},
        {u"TWAIN_DS_PATH", &values.strTwain32Path},
        {u"HAL_MODEL", &values.strModel},
    };
    for (const auto& [pszName, pstrValue] : entries) {
        // Stops at the first failure. The values written before it stay in the key, and the key is
        // still closed below.
        lStatus = SetText(hKey, pszName, *pstrValue);
        if (lStatus != ERROR_SUCCESS) {
            break;
        }
    }
    RegCloseKey(hKey);
    return lStatus;
}
