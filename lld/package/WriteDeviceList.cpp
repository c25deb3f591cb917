// krn_write_device_list <file> [--udev-rule <file>] [--grant-command <command>]: writes the driver
// package's device list, the hardware the driver drives as its product table names it, with the
// packaging's access rule and the command that installs it. Exits 0 when written, 2 for bad
// arguments, 1 when the file cannot be written.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "lld/device/access/ProductTable.h"
#include "platform/usb/installed_device_lists.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty() || arguments.size() % 2 == 0) {
        std::fprintf(
            stderr, "usage: krn_write_device_list <file> [--udev-rule <file>] [--grant-command <command>]\n");
        return 2;
    }
    platform::DeviceList list;
    for (std::size_t i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == "--udev-rule") {
            list.udevRule = arguments[i + 1];
        } else if (arguments[i] == "--grant-command") {
            list.grantCommand = arguments[i + 1];
        } else {
            std::fprintf(stderr, "krn_write_device_list: unknown argument \"%s\"\n", arguments[i].c_str());
            return 2;
        }
    }
    for (const engine_commands::ProductTraits& product : engine_commands::kProducts) {
        list.devices.push_back({static_cast<WORD>(engine_commands::kCompatibleVendorId),
                                static_cast<WORD>(product.dwProductId)});
    }
    std::ofstream file(arguments[0], std::ios::binary | std::ios::trunc);
    file << platform::FormatDeviceList(
        list, {"The devices the driver scanlld drives, written from its product table at build time."});
    file.flush();
    if (!file) {
        std::fprintf(stderr, "krn_write_device_list: %s cannot be written\n", arguments[0].c_str());
        return 1;
    }
    return 0;
}
