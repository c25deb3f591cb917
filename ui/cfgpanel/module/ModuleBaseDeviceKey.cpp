// The scanner's driver key under the imaging class, found by its HAL_CLSID, and its values.
#include "platform/advapi32/registry/registry.h"
#include "ui/cfgpanel/module/NHScannerQTModuleBase.h"

namespace {

constexpr char16_t kImagingClassKey[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Class\\{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}";

// A string value of the open key read into a 1024-byte buffer; empty when missing.
std::u16string ReadStringValue(HKEY hKey, const WCHAR* pszName) {
    WCHAR buffer[512] = {};
    DWORD dwType = 0;
    DWORD dwSize = sizeof(buffer) - sizeof(WCHAR); // room for a terminator the value may lack
    if (RegQueryValueExW(hKey, pszName, nullptr, &dwType, reinterpret_cast<BYTE*>(buffer), &dwSize) !=
            ERROR_SUCCESS ||
        (dwType != REG_SZ && dwType != REG_EXPAND_SZ)) {
        return {};
    }
    buffer[dwSize / sizeof(WCHAR)] = 0;
    return std::u16string(buffer);
}

// The driver key for one call; none while no key matched (an empty path would name HKLM itself).
HKEY OpenDeviceKey(const std::u16string& strPath, REGSAM samDesired) {
    HKEY hKey = nullptr;
    if (strPath.empty() ||
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, strPath.c_str(), 0, samDesired, &hKey) != ERROR_SUCCESS) {
        return nullptr;
    }
    return hKey;
}

} // namespace

// A subkey that cannot be opened is passed over: one damaged instance key must not hide the
// scanner's own key behind it.
std::u16string CNHScannerQTModuleBase::FindDeviceKey() {
    HKEY hClassKey = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kImagingClassKey, 0, KEY_READ, &hClassKey) != ERROR_SUCCESS) {
        return {};
    }
    std::u16string strFound;
    for (DWORD dwIndex = 0; strFound.empty(); ++dwIndex) {
        WCHAR name[256] = {};
        DWORD dwNameLength = 256;
        if (RegEnumKeyExW(hClassKey, dwIndex, name, &dwNameLength, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        HKEY hSubKey = nullptr;
        if (RegOpenKeyExW(hClassKey, name, 0, KEY_READ, &hSubKey) != ERROR_SUCCESS) {
            continue;
        }
        if (ReadStringValue(hSubKey, u"HAL_CLSID") == m_strDeviceGuid) {
            strFound = std::u16string(kImagingClassKey) + u"\\" + name;
        }
        RegCloseKey(hSubKey);
    }
    RegCloseKey(hClassKey);
    return strFound;
}

std::u16string CNHScannerQTModuleBase::GetDeviceKeyString(const std::u16string& strName) {
    HKEY hKey = OpenDeviceKey(m_strDeviceKeyPath, KEY_READ);
    if (hKey == nullptr) {
        return {};
    }
    std::u16string strValue = ReadStringValue(hKey, strName.c_str());
    RegCloseKey(hKey);
    return strValue;
}

bool CNHScannerQTModuleBase::SetDeviceKeyString(const std::u16string& strName,
                                                const std::u16string& strValue) {
    HKEY hKey = OpenDeviceKey(m_strDeviceKeyPath, KEY_WRITE);
    if (hKey == nullptr) {
        return false;
    }
    const DWORD dwSize = static_cast<DWORD>((strValue.size() + 1) * sizeof(WCHAR));
    const bool bWritten =
        RegSetValueExW(hKey, strName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(strValue.c_str()),
                       dwSize) == ERROR_SUCCESS;
    RegCloseKey(hKey);
    return bWritten;
}

bool CNHScannerQTModuleBase::GetDeviceKeyDWORD(const std::u16string& strName, DWORD* pdwValue) {
    HKEY hKey = pdwValue != nullptr ? OpenDeviceKey(m_strDeviceKeyPath, KEY_READ) : nullptr;
    if (hKey == nullptr) {
        return false;
    }
    DWORD dwType = 0;
    DWORD dwValue = 0;
    DWORD dwSize = sizeof(dwValue);
    const bool bRead = RegQueryValueExW(hKey, strName.c_str(), nullptr, &dwType,
                                        reinterpret_cast<BYTE*>(&dwValue), &dwSize) == ERROR_SUCCESS &&
                       dwType == REG_DWORD && dwSize == sizeof(dwValue);
    RegCloseKey(hKey);
    if (bRead) {
        *pdwValue = dwValue;
    }
    return bRead;
}

bool CNHScannerQTModuleBase::SetDeviceKeyDWORD(const std::u16string& strName, DWORD dwValue) {
    HKEY hKey = OpenDeviceKey(m_strDeviceKeyPath, KEY_WRITE);
    if (hKey == nullptr) {
        return false;
    }
    const bool bWritten =
        RegSetValueExW(hKey, strName.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwValue),
                       sizeof(dwValue)) == ERROR_SUCCESS;
    RegCloseKey(hKey);
    return bWritten;
}
