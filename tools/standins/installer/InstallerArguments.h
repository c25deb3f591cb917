// The installer's command line read into what it is to do, apart from doing it: the driver key's
// values, the HAL service's installation and the modules to lay. Pure, so that a test or a fuzz
// target reads a line as the program does.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/standins/installer/DriverKeyWriter.h"
#include "tools/standins/installer/HalServiceInstaller.h"

struct InstallerArguments {
    DriverKeyValues values;
    HalServiceInstallation hal;
    bool bHal = false;
    bool bPackage = false;
    bool bDeviceList = false; // the driver package's device list too
    // Host paths of the built modules to lay and register; empty: none given.
    std::u16string strRasterMemory;
    std::u16string strInProc;
    std::u16string strDataSource;
};

// The arguments after the program's name; nothing, with the reason for the usage text, when
// they are bad (an unknown name, a name without its value, a value out of form, no device path).
std::optional<InstallerArguments> ParseInstallerArguments(const std::vector<std::string>& arguments,
                                                          std::string* reason);
