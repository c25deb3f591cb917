// The installed device lists: the files driver packages lay into the prefix's INF folder, which
// the bus watch reads to know which devices to plug and what to advise for a node this account
// may not open. The input is one or more list files, each ended by a line of a lone form feed
// (the last by the input's end), written as the INF folder's only lists; they are loaded as the
// watch loads them, every device of a list is looked up, and the advice for each list is made.
// A list read back from its own formatting must say the same, and every device a list names must
// be found.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "fuzz/FuzzEnvironment.h"
#include "platform/usb/access_advice.h"
#include "platform/usb/installed_device_lists.h"

namespace {

constexpr std::string_view kFileEnd = "\n\f\n";
// More lists than a prefix holds make the same paths again.
constexpr std::size_t kMaxFiles = 8;

bool Same(const platform::DeviceList& a, const platform::DeviceList& b) {
    return a.devices == b.devices && a.udevRule == b.udevRule && a.grantCommand == b.grantCommand;
}

// The INF folder holding only these lists, as "<n>.devices" in the input's order.
void LayLists(std::string_view text) {
    const std::filesystem::path folder = platform::InstalledDeviceListFolder();
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    std::filesystem::create_directories(folder, error);
    for (std::size_t n = 0; n < kMaxFiles && !text.empty(); ++n) {
        const std::size_t end = std::min(text.find(kFileEnd), text.size());
        std::ofstream(folder / (std::to_string(n) + platform::kDeviceListSuffix), std::ios::binary)
            << text.substr(0, end);
        text.remove_prefix(std::min(end + kFileEnd.size(), text.size()));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    LayLists(std::string_view(reinterpret_cast<const char*>(data), size));
    const platform::InstalledDeviceLists installed = platform::LoadInstalledDeviceLists();
    for (const platform::DeviceList& list : installed.lists) {
        for (const platform::UsbDeviceId& id : list.devices) {
            if (installed.Naming(id) == nullptr) {
                __builtin_trap(); // a listed device the watch would not plug
            }
        }
        const std::string advice = platform::AccessAdvice(list);
        const std::string formatted = platform::FormatDeviceList(list, {"formatted again"});
        std::string error;
        const std::optional<platform::DeviceList> again = platform::ParseDeviceList(formatted, &error);
        if (formatted.size() <= platform::kMaxDeviceListBytes && (!again || !Same(*again, list))) {
            __builtin_trap(); // the list's own formatting reads back as another list, or none
        }
    }
    return 0;
}
