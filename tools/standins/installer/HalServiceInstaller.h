// What an installation of the HAL service does for one scanner: lays the service's executable
// into the maker's program folder under its instance name (ZH_<driver key>_<digit>.exe), writes the
// installation's values into the driver key, and registers the copy by running it with its
// registration switch.
#pragma once

#include <string>

#include "platform/winapi/types.h"

struct HalServiceInstallation {
    std::u16string strDriverKey = u"0000";
    int iInstance = 0;
    std::u16string strBuiltService; // host path of the built halsvc.exe
    std::u16string strFriendlyName = u"QL8872";
    std::u16string strDeviceInstanceID;
    bool bAsService = true; // "-Service"; false: "-RegServer", a plain local server
};

// The copy's Windows path in the prefix.
std::u16string HalServicePath(const HalServiceInstallation& installation);

// Lays and registers the copy. ERROR_SUCCESS, the platform's error of the step that failed, or
// the registration's exit code.
DWORD InstallHalService(const HalServiceInstallation& installation);
