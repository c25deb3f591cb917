// platform-usbwatch --prefix <folder>: the watch of the USB bus for one prefix, started by the
// prefix's platform server and ended by it (or by the server's end). A scanner that a device list
// installed into the prefix names becomes a present device of the prefix when it arrives and,
// when KRN_DEVICE_INSTALLER names the installer program, is installed as the driver installation
// installs a new device (the installer lays the driver's device list first when the prefix has
// none); one that leaves is unplugged. On a machine without USB support it ends at once.
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/host_environment.h"
#include "platform/core/prefix.h"
#include "platform/server/prefix_argument.h"
#include "platform/server/usbwatch/bus_watch.h"
#include "platform/server/usbwatch/watched_scanners.h"

namespace {

std::atomic<bool> g_stop{false};

void OnStop(int) {
    g_stop.store(true);
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<std::string> prefixArgument = platform::server::PrefixArgument(argc, argv);
    if (!prefixArgument) {
        std::fprintf(stderr, "usage: platform-usbwatch --prefix <folder>\n");
        return 2;
    }
    const pid_t server = ::getppid();
    struct sigaction action {};
    action.sa_handler = OnStop;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    // The watch belongs to the server that started it and ends with it.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != server) {
        return 0;
    }
    // Pinned as the server pins it: a watch that comes up after its server removed an ended
    // owner's prefix would otherwise make the folder again.
    if (!platform::PinPrefixFolder(*prefixArgument)) {
        return 0; // the prefix is gone already
    }
    // The prefix's processes open its scanners through this watch while it runs: the server
    // handed it the prefix's bus-ownership lock (usb_watch_process.h), held while it lives.
    platform::WatchedScanners scanners(platform::HostVariable("KRN_DEVICE_INSTALLER").value_or(""));
    std::unique_ptr<platform::BusWatch> watch = platform::BusWatch::Start(scanners);
    if (watch == nullptr) {
        return 0; // no USB here
    }
    watch->Run(g_stop);
    return 0;
}
