// usbredir-scannersim --socket <path> --control <path> <scannersim's options>: the simulated scanner
// as a USB device that QEMU redirects into a guest (-chardev socket,path=<path> -device usb-redir on
// its emulated xHCI), so that the guest's own kernel drives it. It listens at --socket for QEMU, and
// at --control for the control channel's commands (sheets, pace, faults, the wire's "usb ..."
// commands, and "usb counts": the clear-halts and cancels the device saw), one answer a line, which
// a guest reaches through a virtio serial port QEMU connects there; standard input takes them too.
// It serves until SIGTERM, SIGINT or the end of standard input.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "sim/device/Identity.h"
#include "sim/device/SimulatedScanner.h"
#include "sim/program/StopSignal.h"
#include "sim/wire/ControlServer.h"
#include "sim/wire/UsbredirDevice.h"
#include "sim/wire/WireProgram.h"

namespace {

constexpr const char* kUsage =
    "usage: usbredir-scannersim --socket <path> --control <path> --pid 01B3 [--serial <text>] "
    "[<other options of scannersim>]\n";

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() == 1 && arguments[0] == "--help") {
        std::printf("%sCommands:\n%s  usb counts               the clear-halts and cancels the device saw\n",
                    kUsage, simwire::WireCommandsHelp().c_str());
        return 0;
    }
    std::string error;
    const std::optional<simwire::WireOptions> options =
        simwire::ParseWireOptions(arguments, {"socket", "control"}, &error);
    if (!options || options->Own("socket").empty() || options->Own("control").empty()) {
        std::fprintf(stderr, "usbredir-scannersim: %s\n%s",
                     options ? "--socket and --control are needed" : error.c_str(), kUsage);
        return 2;
    }
    // Before any thread starts, so that none of them takes the signals.
    scannersim::StopSignal stop;
    if (!stop.IsValid()) {
        std::perror("usbredir-scannersim: signals");
        return 1;
    }
    std::shared_ptr<sim::SimulatedScanner> scanner = simwire::MakeScanner(*options);
    simwire::WireFaults faults;
    simwire::RedirSettings settings;
    settings.vendorId = sim::kVendorId;
    settings.productId = options->simulator.productId;
    settings.serial = options->serial;
    std::unique_ptr<simwire::UsbredirDevice> device =
        simwire::UsbredirDevice::Listen(options->Own("socket"), settings, scanner, faults, &error);
    if (device == nullptr) {
        std::fprintf(stderr, "usbredir-scannersim: %s\n", error.c_str());
        return 1;
    }
    const auto wire = simwire::ControlHandler(
        *scanner, faults, [&device] { return device->Unplug(); }, [&device] { return device->Replug(); });
    std::unique_ptr<simwire::ControlServer> control = simwire::ControlServer::Listen(
        options->Own("control"),
        [&device, &wire](const std::string& line) {
            return simwire::SplitWords(line) == std::vector<std::string>{"usb", "counts"} ? device->Counts()
                                                                                          : wire(line);
        },
        &error);
    if (control == nullptr) {
        std::fprintf(stderr, "usbredir-scannersim: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n",
                simwire::InterfacePathOf(settings.vendorId, settings.productId, settings.serial).c_str());
    std::fflush(stdout);
    stop.Wait([&control](const std::string& line) { return control->Answer(line); });
    control.reset();
    device.reset();
    return 0;
}
