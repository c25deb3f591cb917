// The installed scanners as their driver keys under the imaging class record them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace scannerstack {

struct InstalledScanner {
    std::u16string driverKey;    // the key's name, "0000"
    std::u16string devicePath;   // SymbolicName
    std::u16string friendlyName; // FriendlyName
    std::u16string halClass;     // HAL_CLSID, in braces
    std::u16string inprocClass;  // INPROC_CLSID, in braces
    std::u16string configUi;     // CONFIG_UI, the property-page library's name
};

// What the imaging-class driver key of that name records, whatever it names; nothing when there
// is no such key.
std::optional<InstalledScanner> ReadDriverKey(const std::u16string& driverKey);

// The imaging-class driver keys that name a HAL service and an in-process HAL, in the order of
// their key names.
std::vector<InstalledScanner> InstalledScanners();

} // namespace scannerstack
