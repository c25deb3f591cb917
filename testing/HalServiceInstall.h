// The HAL service installed into the test's prefix as an installation lays it: the built halsvc
// (KRN_HALSVC) copied under its instance name into the maker's program folder, the driver key's
// installation values written, and the copy registered by running it with its switch. A test
// binary that includes this links hal_installation and defines KRN_HALSVC.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/text/unicode.h"
#include "tools/standins/installer/HalServiceInstaller.h"

namespace test_halsvc {

inline HalServiceInstallation Installation(std::u16string_view driverKey = u"0000", int instance = 0,
                                           bool asService = true) {
    HalServiceInstallation installation;
    installation.strDriverKey = std::u16string(driverKey);
    installation.iInstance = instance;
    installation.strBuiltService = platform::Utf8ToUtf16(KRN_HALSVC);
    installation.strFriendlyName = u"QL8872 Test Scanner";
    installation.bAsService = asService;
    return installation;
}

// ERROR_SUCCESS when the copy is laid and registered.
inline DWORD Install(const HalServiceInstallation& installation) {
    return InstallHalService(installation);
}

inline DWORD Uninstall(const HalServiceInstallation& installation) {
    return UninstallHalService(installation);
}

} // namespace test_halsvc
