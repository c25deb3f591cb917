// The device lists that driver packages lay into a prefix, as a driver package's setup
// information names the hardware its driver drives: one text file a package in the prefix's
// INF folder, "<package>.devices", one entry a line. The bus watch plugs only the USB devices
// that some installed list names, and takes the advice it gives for a device this account may
// not open from the list that names it. The platform knows the format, never which devices:
//
//   # a comment; blank lines are passed over
//   device USB\VID_vvvv&PID_pppp      (hexadecimal ids, any case; one line a device)
//   udev-rule <file>                  (the rule that grants the listed devices' nodes, once installed)
//   grant-command <command>           (the command that installs that rule)
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/winapi/types.h"

namespace platform {

struct UsbDeviceId {
    WORD vendorId = 0;
    WORD productId = 0;
    bool operator==(const UsbDeviceId&) const = default;
};

struct DeviceList {
    std::vector<UsbDeviceId> devices;
    // Empty when the package names none.
    std::string udevRule;
    std::string grantCommand;
};

// Where lists are installed (a Windows path of the prefix) and how a list's file name ends.
constexpr char16_t kInstalledDeviceListFolder[] = u"C:\\Windows\\INF";
constexpr char kDeviceListSuffix[] = ".devices";
// A list longer than this is no list: the file is refused rather than read without end.
constexpr std::size_t kMaxDeviceListBytes = 64 * 1024;

// "USB\VID_1234&PID_5678" for those ids.
std::u16string UsbHardwareId(const UsbDeviceId& id);

// Nothing, with "line N: <reason>", for text that is not a list.
std::optional<DeviceList> ParseDeviceList(std::string_view text, std::string* error);
// The list as its file holds it, after the comment lines given (each without its "# ").
std::string FormatDeviceList(const DeviceList& list, const std::vector<std::string>& comments = {});
// The list in that file; nothing, with a one-line reason, when it cannot be read or parsed.
std::optional<DeviceList> ReadDeviceList(const std::string& hostPath, std::string* error);

// The host folder of the installed lists, and the file of the package of that name in it.
std::string InstalledDeviceListFolder();
std::string InstalledDeviceListPath(std::string_view package);

// Writes the list as the package's installed one, whole or not at all (written aside, then
// renamed into place); leaves an installed list that says the same untouched. False with a
// one-line reason.
bool InstallDeviceList(std::string_view package, const DeviceList& list, std::string* error);

struct InstalledDeviceLists {
    std::vector<DeviceList> lists;
    // "<file>: <reason>" of each file that is no list; it names no device.
    std::vector<std::string> problems;

    // The first list that names the device; null when none does.
    const DeviceList* Naming(const UsbDeviceId& id) const;
};

// The lists installed in the process's prefix now, in the order of their file names.
InstalledDeviceLists LoadInstalledDeviceLists();

// A text that changes whenever a list is installed, replaced or removed: the files' names, sizes
// and times.
std::string InstalledDeviceListsStamp();

} // namespace platform
