// The scanner's stack installed into the process's prefix for a simulated scanner, as the driver
// installation does on a device's arrival: the driver key, the HAL service's copy, the raster
// memory manager, the in-process HAL and the driver package's device list, by the installer
// program; the panel module beside the
// in-process HAL, where its UI-module face names it. The service runs on until it is stopped.
#pragma once

#include <string>

namespace scannerstack {

// The programs and modules of this build (host paths).
struct BuiltStack {
    std::string simulator;
    std::string driver;
    std::string installer;
    std::string service;
    std::string inproc;
    std::string rasterMemory;
    // Empty: no panel is laid.
    std::string panel;
    // The TWAIN data source the installation lays; empty: none.
    std::string dataSource;
};

// Under driver key "0000" (the key the simulated scanner's installation tied it to), service
// instance 0. False, with a one-line reason, when the installer fails or the panel cannot be laid.
bool InstallStack(const BuiltStack& built, const std::u16string& devicePath, std::string* error);

// Stops the installed service and waits a bounded time for it to end; the prefix may go then.
void StopService();

} // namespace scannerstack
