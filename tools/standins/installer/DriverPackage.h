// The driver package of this build, as the driver installation lays it for a scanner that arrives
// (--package): the driver, the raster memory manager, the in-process HAL and the HAL service's
// copy for the scanner's driver key, installed as a Windows service. What an earlier
// installation laid stays: the services running already hold the modules and their copies, and a
// replugged scanner keeps its service. The package's device list is laid into the prefix's INF
// folder as the driver installation installs a package's setup information: from then on the
// prefix's bus watch plugs in the scanners it names (--device-list).
#pragma once

#include <string>

#include "platform/winapi/types.h"
#include "tools/standins/installer/HalServiceInstaller.h"

// The HAL service's copy for the scanner of that driver key (four digits): the built halsvc,
// its instance digit the key's last digit (each of up to ten scanners gets a class of its own),
// as a service. Empty strBuiltService when the key names a copy that is laid already.
HalServiceInstallation PackageHalService(const std::u16string& strDriverKey);

// The built raster memory manager and in-process HAL (host paths), each empty when the module is
// laid at its Windows path already.
std::u16string PackageRasterMemory();
std::u16string PackageInProcHal();

// Lays the built scanlld.dll into the maker's common-files folder, where the service loads it
// from, unless it is there. ERROR_SUCCESS, or ERROR_FILE_NOT_FOUND when it cannot be laid.
DWORD LayPackageDriver();

// Lays the package's device list. True when the list is installed (or was, saying the same); false
// with a one-line reason.
bool LayPackageDeviceList(std::string* error);
