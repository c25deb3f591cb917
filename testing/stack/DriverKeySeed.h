// Seeds a scanner's driver key as the driver installation leaves it: the class key's four-digit
// instance under the imaging class with SymbolicName, the TWAIN data-source paths and HAL_MODEL.
// From the test process: HKLM takes writes from administrators only.
#pragma once

#include <string>

#include "testing/platform/RegistrySeed.h"

namespace testing_support {

inline constexpr char16_t kImagingClassKey[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Class\\{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}";

inline std::u16string DriverKeyPath(std::u16string_view driverKey) {
    return std::u16string(kImagingClassKey) + u"\\" + std::u16string(driverKey);
}

inline void SeedDriverKey(std::u16string_view driverKey, std::u16string_view devicePath,
                          std::u16string_view model = u"QL8872", std::u16string_view twain64Path = u"",
                          std::u16string_view twain32Path = u"") {
    const std::u16string key = DriverKeyPath(driverKey);
    SeedString(HKEY_LOCAL_MACHINE, key, u"SymbolicName", devicePath);
    SeedString(HKEY_LOCAL_MACHINE, key, u"TWAIN_64_PATH", twain64Path);
    SeedString(HKEY_LOCAL_MACHINE, key, u"TWAIN_DS_PATH", twain32Path);
    SeedString(HKEY_LOCAL_MACHINE, key, u"HAL_MODEL", model);
}

} // namespace testing_support
