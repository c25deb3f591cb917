// Reading a driver key's text value, and finding the imaging device key that holds a value.
#include "hal/service/scanner/connection/DeviceKeyValue.h"

#include <cstring>

#include "platform/text/text_helpers.h"
#include "platform/win32.h"

namespace {

// Driver-key names are four digits; the enumeration takes names of at most 255 characters.
constexpr DWORD kMaxKeyName = 256;

} // namespace

HRESULT ReadDeviceKeyText(HKEY hKey, const WCHAR* pszValueName, std::u16string& strOut) {
    BYTE buffer[kDeviceKeyValueBytes] = {};
    DWORD dwType = 0;
    // Goes in as the buffer's capacity and comes back as the value's size in bytes.
    DWORD cbData = sizeof buffer;
    const LONG lResult = RegQueryValueExW(hKey, pszValueName, nullptr, &dwType, buffer, &cbData);
    // A value longer than the buffer also ends here, as the query then returns ERROR_MORE_DATA.
    if (lResult != ERROR_SUCCESS || (dwType != REG_SZ && dwType != REG_EXPAND_SZ)) {
        return E_FAIL;
    }
    // Handled before the terminator check, because back() on an empty string is undefined.
    if (cbData == 0) {
        strOut.clear();
        return S_OK;
    }
    // With 7 bytes the string would get 3 characters, and the copy would write beyond them.
    if (cbData % sizeof(WCHAR) != 0 || cbData > sizeof buffer) {
        return E_FAIL;
    }
    std::u16string strValue(cbData / sizeof(WCHAR), u'\0');
    std::memcpy(strValue.data(), buffer, cbData);
    // Six bytes holding "AB" and its zero give 3 characters; the last is dropped and "AB" remains.
    // Only one zero is removed.
    if (strValue.back() != u'\0') {
        return E_FAIL;
    }
    strValue.pop_back();
    strOut = strValue;
    return S_OK;
}

bool FindImageDeviceValue(const WCHAR* pszValueName, const std::u16string& strPath) {
    HKEY hClassKey = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kImagingClassKey, 0, KEY_READ, &hClassKey) != ERROR_SUCCESS) {
        return false;
    }
    const std::u16string strWanted = platform::FoldCase(strPath);
    bool bFound = false;
    for (DWORD dwIndex = 0; !bFound; ++dwIndex) {
        WCHAR szName[kMaxKeyName] = {};
        // The call overwrites the length with that of the name found, so it is reset for each
        // subkey.
        DWORD cchName = kMaxKeyName;
        // Any failure ends the search, not only the end of the list.
        if (RegEnumKeyExW(hClassKey, dwIndex, szName, &cchName, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        HKEY hKey = nullptr;
        if (RegOpenKeyExW(hClassKey, szName, 0, KEY_READ, &hKey) != ERROR_SUCCESS) {
            continue;
        }
        std::u16string strValue;
        // A missing or rejected value counts as no match, even when strPath is empty.
        bFound = ReadDeviceKeyText(hKey, pszValueName, strValue) == S_OK &&
                 platform::FoldCase(strValue) == strWanted;
        RegCloseKey(hKey);
    }
    RegCloseKey(hClassKey);
    return bFound;
}
