// The devices of the prefix: the database that the setup API (setup_api.h) and the configuration
// manager (config_manager.h) read, shared by every process of the prefix. A device is plugged in
// and out at run time, by a test, the simulated scanner or a tool; each change is announced per
// device interface through the device-change channel (device_notifications.h).
//
// A device that was plugged in stays known when it is unplugged, as Windows keeps an installed
// device: it keeps its DEVINST and its place in the enumeration order (the order in which devices
// were first plugged in), it is listed by sets taken without DIGCF_PRESENT, and plugging it in
// again brings it back with the new record.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/winapi/device_nodes.h"
#include "platform/winapi/guid.h"
#include "platform/winapi/types.h"

namespace platform {

struct DeviceInterface {
    GUID classGuid;
    // Empty: DeviceInterfacePath(instance ID, class), the shape Windows gives interface paths.
    std::u16string path;
};

struct DeviceRecord {
    // "USB\VID_vvvv&PID_pppp\5&1A2B3C4&0&1"; compared without regard to case, at most 200
    // characters.
    std::u16string instanceId;
    GUID setupClass{};                       // the device setup class (the imaging class for a scanner)
    std::vector<std::u16string> hardwareIds; // most specific first: "USB\VID_vvvv&PID_pppp&REV_rrrr", ...
    // The driver key below HKLM\SYSTEM\CurrentControlSet\Control\Class, as the SPDRP_DRIVER property
    // gives it: "{6bdd1fc6-810f-11d0-bec7-08002be2092f}\0000". Empty: no driver installed.
    std::u16string driver;
    std::vector<DeviceInterface> interfaces;
    ULONG status = DN_DRIVER_LOADED | DN_STARTED;
    ULONG problem = 0;
};

// Plugs the device in: records it as present, makes its driver key when it has none yet, writes
// the "SymbolicName" of a USB device's hardware key (HKLM\SYSTEM\CurrentControlSet\Enum\<instance
// ID>\Device Parameters: "\??\USB#VID_...#<instance>#{a5dcbf10-6530-11d2-901f-00c04fb951ed}", the
// bus's name of the device), then announces each interface's arrival. False with the last error:
// ERROR_INVALID_PARAMETER for a record without instance ID or with one that is too long or holds
// "/", ERROR_ALREADY_EXISTS when the device is plugged in already, or the store's failure.
bool PlugInDevice(const DeviceRecord& record);

// Unplugs the device and announces each interface's removal. False with ERROR_NOT_FOUND when no
// device of that instance ID is plugged in.
bool UnplugDevice(std::u16string_view instanceId);

// "\\?\" + the instance ID with "\" made "#" + "#" + the class in braces, all in lower case:
// "\\?\usb#vid_vvvv&pid_pppp#5&1a2b3c4&0&1#{6bdd1fc6-810f-11d0-bec7-08002be2092f}".
std::u16string DeviceInterfacePath(std::u16string_view instanceId, const GUID& interfaceClass);

} // namespace platform
