// gadget-scannersim --control <socket> [--udc <controller>] <scannersim's options>: the simulated
// scanner as a USB gadget of this machine's kernel (FunctionFS in a configfs gadget, bound to a
// device controller such as dummy_hcd's), so that the kernel's own host stack drives it. Needs root
// and the modules configfs, libcomposite, usb_f_fs and a device controller. It prints the device's
// interface path once the gadget is bound, and serves it until SIGTERM, SIGINT or the end of
// standard input; the control channel's commands (sheets, pace, faults, and the wire's "usb ..."
// commands) are read on the socket and on standard input, each answered with one line.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "sim/device/Identity.h"
#include "sim/device/SimulatedScanner.h"
#include "sim/program/StopSignal.h"
#include "sim/wire/ControlServer.h"
#include "sim/wire/FunctionFsGadget.h"
#include "sim/wire/WireProgram.h"

namespace {

constexpr const char* kUsage =
    "usage: gadget-scannersim --control <socket> [--udc <controller>] --pid 01B3 [--serial <text>] "
    "[<other options of scannersim>]\n";

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() == 1 && arguments[0] == "--help") {
        std::printf("%sCommands:\n%s", kUsage, simwire::WireCommandsHelp().c_str());
        return 0;
    }
    std::string error;
    const std::optional<simwire::WireOptions> options =
        simwire::ParseWireOptions(arguments, {"control", "udc"}, &error);
    if (!options || options->Own("control").empty()) {
        std::fprintf(stderr, "gadget-scannersim: %s\n%s", options ? "--control is needed" : error.c_str(),
                     kUsage);
        return 2;
    }
    // Before any thread starts, so that none of them takes the signals.
    scannersim::StopSignal stop;
    if (!stop.IsValid()) {
        std::perror("gadget-scannersim: signals");
        return 1;
    }
    std::shared_ptr<sim::SimulatedScanner> scanner = simwire::MakeScanner(*options);
    simwire::WireFaults faults;
    simwire::GadgetSettings settings;
    settings.vendorId = sim::kVendorId;
    settings.productId = options->simulator.productId;
    settings.serial = options->serial;
    settings.controller = options->Own("udc");
    std::unique_ptr<simwire::FunctionFsGadget> gadget =
        simwire::FunctionFsGadget::Plug(settings, scanner, faults, &error);
    if (gadget == nullptr) {
        std::fprintf(stderr, "gadget-scannersim: %s\n", error.c_str());
        return 1;
    }
    std::unique_ptr<simwire::ControlServer> control = simwire::ControlServer::Listen(
        options->Own("control"),
        simwire::ControlHandler(
            *scanner, faults, [&gadget] { return gadget->Unplug(); }, [&gadget] { return gadget->Replug(); },
            [&gadget] { gadget->DropSending(); }),
        &error);
    if (control == nullptr) {
        std::fprintf(stderr, "gadget-scannersim: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n",
                simwire::InterfacePathOf(settings.vendorId, settings.productId, settings.serial).c_str());
    std::fflush(stdout);
    stop.Wait([&control](const std::string& line) { return control->Answer(line); });
    control.reset();
    gadget.reset();
    return 0;
}
