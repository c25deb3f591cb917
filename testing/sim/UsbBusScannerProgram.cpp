// usbbus-scannersim [--no-uevents] <scannersim's options>: the simulated scanner as a device on a
// USB bus that umockdev emulates, so that the whole way through libusb can be tried without
// hardware. Run under umockdev-wrapper; it prints the bus's folder as "UMOCKDEV_DIR=<folder>",
// then the device's interface path, and serves the device until SIGTERM, SIGINT or the end of
// standard input, whose lines are the commands of scannersim's control channel (ControlChannel.h),
// each answered with one line. The stack's programs see the device when they run under
// umockdev-wrapper with that UMOCKDEV_DIR. The program keeps the prefix's (KRN_PREFIX) platform
// server running while it serves, started after the bus exists so that the server's bus watch
// sees it: the watch finds the scanner at once (or within its rescan with --no-uevents, as on a
// machine without a udev daemon) and installs it when KRN_DEVICE_INSTALLER names the installer.
// A server of the prefix that still runs from an earlier session watches that session's bus, which
// is gone: it is ended first, so that the next one watches this bus.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/prefix.h"
#include "platform/text/unicode.h"
#include "platform/win32.h"
#include "sim/device/SimulatedScanner.h"
#include "sim/program/ControlChannel.h"
#include "sim/program/ServedScanner.h"
#include "sim/program/SimulatorOptions.h"
#include "sim/program/StopSignal.h"
#include "testing/usbbus/EmulatedUsbBus.h"

namespace {

constexpr const char* kUsage =
    "usage: umockdev-wrapper usbbus-scannersim [--no-uevents] --pid 01B3 [--serial <text>] "
    "[<other options of scannersim>]\n";
// The device's serial number on the bus when --serial gives none.
constexpr const char* kDefaultSerial = "SIMUSB1";

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The bus watches of the prefix's server, by process id, with the UMOCKDEV_DIR each runs with.
std::vector<std::pair<pid_t, std::string>> WatchesOfThePrefix() {
    std::vector<std::pair<pid_t, std::string>> watches;
    const std::string wanted = std::string("--prefix") + '\0' + platform::PrefixFolder() + '\0';
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const std::string command = ReadAll(entry.path() / "cmdline");
        if (command.find("platform-usbwatch") == std::string::npos ||
            command.find(wanted) == std::string::npos) {
            continue;
        }
        const std::string environment = ReadAll(entry.path() / "environ");
        std::string folder;
        for (std::size_t at = 0; at < environment.size();) {
            const std::size_t end = std::min(environment.find('\0', at), environment.size());
            const std::string variable = environment.substr(at, end - at);
            if (variable.starts_with("UMOCKDEV_DIR=")) {
                folder = variable.substr(13);
            }
            at = end + 1;
        }
        watches.emplace_back(static_cast<pid_t>(std::stol(name)), folder);
    }
    return watches;
}

// Ends the prefix's server when its watch follows another bus than this one; false when it
// does not end.
bool EndServerOfAnotherBus(const std::string& bus) {
    bool bEnded = false;
    for (const auto& [watch, folder] : WatchesOfThePrefix()) {
        if (folder == bus) {
            continue;
        }
        // "pid (name) state ppid ...": the watch's parent is the server.
        const std::string stat = ReadAll(std::filesystem::path("/proc") / std::to_string(watch) / "stat");
        std::istringstream fields(stat.substr(stat.rfind(')') + 1));
        std::string state;
        pid_t server = 0;
        fields >> state >> server;
        if (server > 1 && ::kill(server, SIGTERM) == 0) {
            std::fprintf(stderr, "usbbus-scannersim: the prefix's platform server watched the bus of an "
                                 "earlier session; it is ended, and the next one watches this bus\n");
            bEnded = true;
        }
    }
    if (!bEnded) {
        return true;
    }
    // Real time: a server ends its services and its watch within moments.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!WatchesOfThePrefix().empty()) {
        if (std::chrono::steady_clock::now() >= giveUp) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    testing_usbbus::EmulatedDevice device;
    for (auto it = arguments.begin(); it != arguments.end();) {
        if (*it == "--no-uevents") {
            device.bUevents = false;
            it = arguments.erase(it);
        } else {
            ++it;
        }
    }
    std::string error;
    const std::optional<scannersim::SimulatorOptions> options =
        scannersim::ParseSimulatorOptions(arguments, &error);
    if (!options) {
        std::fprintf(stderr, "usbbus-scannersim: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    // Before any thread starts, so that none of them takes the signals.
    scannersim::StopSignal stop;
    if (!stop.IsValid()) {
        std::perror("usbbus-scannersim: signals");
        return 1;
    }
    testing_usbbus::EmulatedUsbBus* bus = testing_usbbus::EmulatedUsbBus::Instance();
    if (bus == nullptr) {
        std::fprintf(stderr, "usbbus-scannersim: the emulated bus needs umockdev-wrapper\n%s", kUsage);
        return 2;
    }
    auto scanner = std::make_shared<sim::SimulatedScanner>(options->productId);
    scanner->GetTranscript().SetKeptBytes(0);
    scannersim::ApplyIdentity(*options, *scanner);
    scanner->Scan().SetFeedDelay(options->feedDelay);
    scanner->Scan().SetArrivalRate(options->arrivalRate);
    if (options->sheets != 0) {
        scanner->LoadSheets(options->sheets, options->duplex, options->pageLength);
    }
    device.vendorId = sim::kVendorId;
    device.productId = options->productId;
    device.serial = options->serial.empty() ? kDefaultSerial : options->serial;
    if (!bus->Plug(device, scanner)) {
        std::fprintf(stderr, "usbbus-scannersim: the emulated bus does not take the device\n");
        return 1;
    }
    const char* folder = std::getenv("UMOCKDEV_DIR");
    if (!EndServerOfAnotherBus(folder != nullptr ? folder : "")) {
        std::fprintf(stderr,
                     "usbbus-scannersim: the prefix's platform server of an earlier session does not end\n");
        bus->Unplug();
        return 1;
    }
    // Any object of the prefix's server keeps it, and its watch, running.
    HANDLE hHold = CreateEventW(nullptr, TRUE, FALSE, u"Local\\usbbus-scannersim");
    if (hHold == nullptr) {
        std::fprintf(stderr, "usbbus-scannersim: the prefix's platform server does not start (error %u)\n",
                     static_cast<unsigned>(GetLastError()));
        bus->Unplug();
        return 1;
    }
    std::printf("UMOCKDEV_DIR=%s\n%s\n", folder != nullptr ? folder : "",
                platform::Utf16ToUtf8(bus->InterfacePath()).c_str());
    std::fflush(stdout);
    scannersim::ControlChannel channel(*scanner);
    stop.Wait([&channel](const std::string& line) { return channel.Handle(line); });
    bus->Unplug();
    CloseHandle(hHold);
    return 0;
}
