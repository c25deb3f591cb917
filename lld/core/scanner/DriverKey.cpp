// CKRNBaseLLD::FindDriverKey: the scanner's driver key is the instance key under the imaging class
// key whose SymbolicName is the device path, compared exactly.
#include "lld/core/scanner/BaseLLD.h"

namespace {

constexpr WCHAR kClassKey[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Class\\{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}";
constexpr DWORD kValueBufferBytes = 1024;
constexpr DWORD kLongestSubkeyName = 255;

// A REG_SZ value that fits the 1024-byte buffer, up to its first terminator; false for a missing
// value, another type or a value that does not fit.
bool ReadTextValue(HKEY hKey, const WCHAR* pszName, std::u16string& strText) {
    WCHAR buffer[kValueBufferBytes / sizeof(WCHAR)] = {};
    DWORD dwType = 0;
    DWORD dwBytes = kValueBufferBytes;
    if (RegQueryValueExW(hKey, pszName, nullptr, &dwType, reinterpret_cast<BYTE*>(buffer), &dwBytes) !=
            ERROR_SUCCESS ||
        dwType != REG_SZ) {
        return false;
    }
    const std::size_t units = std::min<std::size_t>(dwBytes / sizeof(WCHAR), std::size(buffer));
    std::size_t length = 0;
    while (length < units && buffer[length] != 0) {
        ++length;
    }
    strText.assign(buffer, length);
    return true;
}

} // namespace

std::u16string CKRNBaseLLD::FindDriverKey(const WCHAR* pszValueName, const std::u16string& strDevicePath) {
    HKEY hClass = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kClassKey, 0, KEY_READ, &hClass) != ERROR_SUCCESS) {
        return {};
    }
    std::u16string strAnswer;
    for (DWORD dwIndex = 0;; ++dwIndex) {
        WCHAR szName[kLongestSubkeyName + 1] = {};
        DWORD dwNameLength = kLongestSubkeyName + 1;
        if (RegEnumKeyExW(hClass, dwIndex, szName, &dwNameLength, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        HKEY hInstance = nullptr;
        if (RegOpenKeyExW(hClass, szName, 0, KEY_READ, &hInstance) != ERROR_SUCCESS) {
            break;
        }
        std::u16string strSymbolicName;
        const bool bMatch =
            ReadTextValue(hInstance, u"SymbolicName", strSymbolicName) && strSymbolicName == strDevicePath;
        if (bMatch) {
            std::u16string strValue;
            if (ReadTextValue(hInstance, pszValueName, strValue)) {
                strAnswer = strValue;
            }
        }
        RegCloseKey(hInstance);
        if (bMatch) {
            break;
        }
    }
    RegCloseKey(hClass);
    return strAnswer;
}
