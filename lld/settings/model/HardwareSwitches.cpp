// The hardware image-processing switches of HWProps.ini, which the configuration panel writes, and
// the hidden tuning switch of the registry.
#include "lld/settings/model/EngineSettings.h"
#include "platform/advapi32/registry/registry.h"
#include "platform/kernel32/profile.h"

namespace {

// In the order of the switch members.
const WCHAR* const kSwitchKeys[HWSwitchCount] = {
    u"HWIP_ACD", u"HWIP_BDR",    u"HWIP_CropDeskew", u"HWIP_Despeckle", u"HWIP_IE",
    u"HWIP_RB",  u"HWIP_Rotate", u"HWIP_BPD",        u"HWIP_SB",        u"HWIP_ColorDropout",
};

constexpr DWORD kTuneDTEnabled = 0x2B19;

} // namespace

int CScannerSettings_Eng::ReadHWProp(const WCHAR* pszKey, const WCHAR* pszSection) {
    // The folder must already end in a backslash, since the file name is appended as it is.
    const std::u16string strFile = m_strHWPropsFolder + u"HWProps.ini";
    // The third argument is the default, so a missing key or file reads as 1 and leaves the switch
    // on.
    return static_cast<int>(GetPrivateProfileIntW(pszSection, pszKey, 1, strFile.c_str()));
}

void CScannerSettings_Eng::ReadHardwareSwitches() {
    for (int i = 0; i < HWSwitchCount; ++i) {
        // Stored as 0 or 1 whatever number the file holds: 3 becomes 1, 0 stays 0.
        m_abyHWSwitches[i] = ReadHWProp(kSwitchKeys[i], u"TWAIN") != 0 ? 1 : 0;
    }
}

bool CScannerSettings_Eng::IsTuneDTEnabled() {
    HKEY hKey = nullptr;
    // Asks for the 64-bit registry view, so a 32-bit process reads the same key as a 64-bit one.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\MORVALEEN\\KRN", 0, KEY_READ | KEY_WOW64_64KEY,
                      &hKey) != ERROR_SUCCESS) {
        return false;
    }
    DWORD dwType = 0;
    DWORD dwValue = 0;
    DWORD cbValue = sizeof(dwValue);
    const LSTATUS status =
        RegQueryValueExW(hKey, u"TuneDT", nullptr, &dwType, reinterpret_cast<LPBYTE>(&dwValue), &cbValue);
    RegCloseKey(hKey);
    // Type and size are checked before the number counts; a missing value or another type means
    // off.
    return status == ERROR_SUCCESS && dwType == REG_DWORD && cbValue == sizeof(dwValue) &&
           dwValue == kTuneDTEnabled;
}
