// The binding of the adapter to an installed scanner of the model: the device set, the driver
// key's values and the device path.
#include "buttonhal/DeviceSet.h"
#include "buttonhal/PL4KRNHAL.h"
#include "platform/kernel32/clock.h"
#include "platform/setupapi/config_manager.h"

namespace {

// A newly arrived device's driver key may not be filled yet: 6 tries, 500 ms apart.
constexpr int kDriverKeyTries = 6;
constexpr DWORD kDriverKeyPause = 500;

// Both identifiers are in lower case and are searched for case-sensitively, so a path must be
// lowered before RewriteDevicePath sees it.
constexpr char16_t kUsbInterfaceClass[] = u"{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
constexpr char16_t kImagingInterfaceClass[] = u"{6bdd1fc6-810f-11d0-bec7-08002be2092f}";

// A node whose status cannot be read counts as not started.
bool IsStarted(DEVINST node) {
    ULONG status = 0;
    ULONG problem = 0;
    return CM_Get_DevNode_Status(&status, &problem, node, 0) == CR_SUCCESS && (status & DN_STARTED) != 0;
}

// A started device whose first hardware identifier names the model (in lower case).
bool IsStartedUnitOf(const buttonhal::ImagingDeviceSet& devices, SP_DEVINFO_DATA& data,
                     const std::u16string& model) {
    const std::u16string hardwareId = devices.HardwareId(data);
    return !hardwareId.empty() && hardwareId.find(model) != std::u16string::npos && IsStarted(data.DevInst);
}

// The device path from the hardware key's symbolic name, from its "\USB" (or "\usb") on; empty
// without one.
std::u16string DevicePathOf(const std::u16string& symbolicName) {
    size_t at = symbolicName.find(u"\\USB");
    if (at == std::u16string::npos) {
        at = symbolicName.find(u"\\usb");
    }
    if (at == std::u16string::npos) {
        return {};
    }
    return CPL4KRNHAL::RewriteDevicePath(buttonhal::LowerText(u"\\\\?" + symbolicName.substr(at)));
}

} // namespace

bool CPL4KRNHAL::ReadDriverKey(const std::u16string& strKeyPath, bool bFriendlyName) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, strKeyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    bool bRead = false;
    if (bFriendlyName) {
        m_strReadFriendlyName.clear();
        bRead = buttonhal::ReadRegistryText(key, u"FriendlyName", &m_strReadFriendlyName);
    } else {
        m_strDataSourcePath.clear();
        m_strInprocClsid.clear();
        m_strServiceClsid.clear();
        // Three separate reads, not one && chain, so that a missing value does not keep the later
        // ones from being read. False can therefore come with some of the texts filled.
        const bool bDataSource = buttonhal::ReadRegistryText(key, u"TWAIN_DS_PATH", &m_strDataSourcePath);
        const bool bInproc = buttonhal::ReadRegistryText(key, u"INPROC_CLSID", &m_strInprocClsid);
        const bool bService = buttonhal::ReadRegistryText(key, u"HAL_CLSID", &m_strServiceClsid);
        bRead = bDataSource && bInproc && bService;
    }
    RegCloseKey(key);
    return bRead;
}

bool CPL4KRNHAL::ReadDriverKeyWithRetries(const std::u16string& strKeyPath, bool bFriendlyName) {
    for (int attempt = 0; attempt < kDriverKeyTries; ++attempt) {
        if (ReadDriverKey(strKeyPath, bFriendlyName)) {
            return true;
        }
        // The pause follows the last failed try too, so a key that stays incomplete holds the
        // caller for 6 x 500 ms = 3 seconds.
        Sleep(kDriverKeyPause);
    }
    return false;
}

std::u16string CPL4KRNHAL::RewriteDevicePath(std::u16string strPath) {
    const std::u16string from = kUsbInterfaceClass;
    // The two identifiers have the same length, so the next search starts just behind the replaced
    // text.
    for (size_t at = strPath.find(from); at != std::u16string::npos;
         at = strPath.find(from, at + from.size())) {
        strPath.replace(at, from.size(), kImagingInterfaceClass);
    }
    return strPath;
}

// The old binding is cleared first, so when no device matches the paths and class identifiers stay
// empty. That case still returns S_OK, and the status of 0 tells it apart.
HRESULT CPL4KRNHAL::BindDevice(LONG* pStatus) {
    if (pStatus != nullptr) {
        *pStatus = 0;
    }
    m_strDevicePath.clear();
    m_strDataSourcePath.clear();
    m_strInprocClsid.clear();
    m_strServiceClsid.clear();
    const buttonhal::ImagingDeviceSet devices;
    if (!devices.IsValid()) {
        return E_FAIL;
    }
    const bool bMultiScanner =
        (static_cast<uint32_t>(m_DefaultInfo.SupportedDataTypes) & PLSCANMODE_SUPPORT_MULTISCANNER) != 0;
    // HardwareId gives lower-case text, so the model is lowered once here for a plain find.
    const std::u16string model = buttonhal::LowerText(m_strHardwareId);
    SP_DEVINFO_DATA data{};
    for (DWORD index = 0; devices.Device(index, &data); ++index) {
        const std::u16string keyPath = devices.DriverKeyPath(data);
        if (keyPath.empty()) {
            continue;
        }
        // ReadDriverKey returns before clearing the name when the key does not open. Without this
        // clear, the previous device's name would be compared for this one. A device without a
        // name is not dropped here, since the name matters only in the multi-scanner case.
        if (!ReadDriverKeyWithRetries(keyPath, true)) {
            m_strReadFriendlyName.clear();
        }
        if (bMultiScanner &&
            !buttonhal::EqualIgnoringCase(m_strReadFriendlyName, buttonhal::BstrText(m_bstrFriendlyName))) {
            continue;
        }
        if (!IsStartedUnitOf(devices, data, model)) {
            continue;
        }
        if (pStatus != nullptr) {
            *pStatus = 1;
        }
        // The result is not checked: the device counts as bound even with values missing, and
        // those texts stay empty.
        ReadDriverKeyWithRetries(keyPath, false);
        m_strDevicePath = DevicePathOf(devices.SymbolicName(data));
        return S_OK;
    }
    return S_OK;
}
