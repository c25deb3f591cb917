// The friendly-name list of every installed unit of the model, and the profile copy of each
// numbered unit.
#include "buttonhal/DeviceSet.h"
#include "buttonhal/PL4KRNHAL.h"
#include "buttonhal/ProfileFiles.h"

namespace {

// The driver key's Uninstalled value is set and not 0.
bool IsUninstalled(const std::u16string& keyPath) {
    // A key that does not open, a missing value or one that is not a 4-byte REG_DWORD counts as
    // not uninstalled.
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    DWORD value = 0;
    DWORD type = 0;
    DWORD size = sizeof(value);
    const bool set = RegQueryValueExW(key, u"Uninstalled", nullptr, &type, reinterpret_cast<LPBYTE>(&value),
                                      &size) == ERROR_SUCCESS &&
                     type == REG_DWORD && size == sizeof(value) && value != 0;
    RegCloseKey(key);
    return set;
}

// Tried before the friendly name is read, so that a key that cannot be opened does not cost the 3
// seconds of retries.
bool CanOpen(const std::u16string& keyPath) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

} // namespace

// The name is emptied first and stays empty when the device set cannot be taken. Unlike
// BindDevice, this does not ask whether a unit is started, so stopped units are listed as well.
void CPL4KRNHAL::PutListInFriendlyName() {
    m_bstrFriendlyName.Empty();
    const buttonhal::ImagingDeviceSet devices;
    if (!devices.IsValid()) {
        return;
    }
    const std::u16string model = buttonhal::LowerText(m_strHardwareId);
    std::u16string list;
    SP_DEVINFO_DATA data{};
    for (DWORD index = 0; devices.Device(index, &data); ++index) {
        if (devices.HardwareId(data).find(model) == std::u16string::npos) {
            continue;
        }
        const std::u16string keyPath = devices.DriverKeyPath(data);
        if (keyPath.empty() || !CanOpen(keyPath)) {
            continue;
        }
        if (!ReadDriverKeyWithRetries(keyPath, true)) {
            continue;
        }
        const std::u16string name = m_strReadFriendlyName;
        // A # marks a numbered unit, as in the "Name #2" form that PLSCAN_SET_FRIENDLY_NUMBER
        // builds. The copy's result is ignored, and the name joins the list either way.
        if (name.find(u'#') != std::u16string::npos && buttonhal::IsProfileName(name) &&
            !IsUninstalled(keyPath)) {
            buttonhal::CopyProfile(m_strBaseFriendlyName, name);
        }
        if (!list.empty()) {
            list += u":";
        }
        list += name;
    }
    m_bstrFriendlyName = list;
}
