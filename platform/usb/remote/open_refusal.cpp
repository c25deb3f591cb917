// RecordUsbOpenRefusal and UsbOpenRefusal: the one line of reason beside the device's socket,
// written, removed and read.
#include "platform/usb/remote/open_refusal.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/usb/remote/protocol.h"

namespace platform {
namespace {

// The longest reason kept: one line.
constexpr std::size_t kMaxReasonBytes = 512;

std::string RefusalFile(std::u16string_view devicePath) {
    const std::string folder = usb_remote::SocketFolder();
    return folder.empty() ? std::string() : folder + "/" + usb_remote::SocketName(devicePath) + ".refused";
}

} // namespace

void RecordUsbOpenRefusal(std::u16string_view devicePath, std::string_view reason) {
    const std::string file = RefusalFile(devicePath);
    if (file.empty()) {
        return;
    }
    if (reason.empty()) {
        ::unlink(file.c_str());
        return;
    }
    // Written aside and renamed, so that a reader never sees half a line.
    const std::string aside = file + ".new";
    {
        std::ofstream out(aside, std::ios::trunc);
        out << reason.substr(0, kMaxReasonBytes) << '\n';
        if (!out) {
            ::unlink(aside.c_str());
            return;
        }
    }
    std::rename(aside.c_str(), file.c_str());
}

std::string UsbOpenRefusal(std::u16string_view devicePath) {
    const std::string file = RefusalFile(devicePath);
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) {
        return {};
    }
    return line.substr(0, kMaxReasonBytes);
}

} // namespace platform
