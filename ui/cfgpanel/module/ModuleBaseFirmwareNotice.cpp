// The per-user choice whether the firmware updater offers updates for this scanner model, kept
// under the user's key of the updater by the friendly name without its unit number.
#include "platform/advapi32/registry/registry.h"
#include "support/log/FuncTrace.h"
#include "ui/cfgpanel/module/NHScannerQTModuleBase.h"

namespace {

constexpr char16_t kFirmwareUpdaterKey[] = u"Software\\Morvaleen\\FWUpdater\\";

// "Scanner #2" names the model "Scanner": the blank before a "#" at position 2 or later and
// everything after it go.
std::u16string FirmwareNoticeName(const std::u16string& strFriendlyName) {
    const std::size_t uHash = strFriendlyName.find(u'#');
    if (uHash == std::u16string::npos || uHash < 2) {
        return strFriendlyName;
    }
    return strFriendlyName.substr(0, uHash - 1);
}

} // namespace

bool CNHScannerQTModuleBase::getNotAsking() const {
    const std::u16string strKey = kFirmwareUpdaterKey + FirmwareNoticeName(m_strFriendlyName);
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, strKey.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS) {
        return true;
    }
    DWORD dwType = 0;
    DWORD dwValue = 0;
    DWORD dwSize = sizeof(dwValue);
    const LSTATUS status =
        RegQueryValueExW(hKey, u"NotAsking", nullptr, &dwType, reinterpret_cast<BYTE*>(&dwValue), &dwSize);
    RegCloseKey(hKey);
    const bool bRead = status == ERROR_SUCCESS && dwType == REG_DWORD && dwSize == sizeof(dwValue);
    return !(bRead && dwValue == kNotAskingNever);
}

void CNHScannerQTModuleBase::setNotAsking(unsigned int uValue) {
    CTracedCall trace(*this, u"krnfwupdater::setNotAsking", TraceDetail::Always, ReturnsNothing(),
                      u"Value: %d", static_cast<int>(uValue));
    const std::u16string strKey = kFirmwareUpdaterKey + FirmwareNoticeName(m_strFriendlyName);
    HKEY hKey = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, strKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &hKey,
                        nullptr) != ERROR_SUCCESS) {
        return;
    }
    const DWORD dwValue = uValue;
    RegSetValueExW(hKey, u"NotAsking", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwValue),
                   sizeof(dwValue));
    RegCloseKey(hKey);
}
