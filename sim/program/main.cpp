// scannersim --pid 01B3 [--instance <id>] [--model <text>] [--revision <4 chars>] [--serial <text>]
//            [--sleep <minutes>] [--off <minutes>] [--firmware-after <4 chars>] [--refuse-chunk <n>]
//            [--power-event]
//            [--installer <program> [--driver-key <NNNN>]]
//
// Plugs a simulated scanner into the prefix (KRN_PREFIX) and serves it to the prefix's processes
// until SIGTERM, SIGINT or the end of standard input; then unplugs it. Once the device is there it
// prints its device interface path, one line, so that a script or test can wait for it. With
// --power-event it keeps the scanner-power event set while the device is plugged in, as the HAL
// service does; with --installer it runs the installer stand-in for the device first. Lines on
// its standard input are commands of the control channel (ControlChannel.h), answered on its
// standard output.
#include <signal.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/unicode.h"
#include "sim/SimulatedScanner.h"
#include "sim/program/ControlChannel.h"
#include "sim/program/InstallerRun.h"
#include "sim/program/ScannerPowerEvent.h"
#include "sim/program/ServedScanner.h"
#include "sim/program/SimulatorOptions.h"
#include "sim/program/StopSignal.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string error;
    const std::optional<scannersim::SimulatorOptions> options =
        scannersim::ParseSimulatorOptions(arguments, &error);
    if (!options) {
        std::fprintf(stderr, "scannersim: %s\nusage: scannersim --pid 01B3 [--instance <id>] [--model <text>] [--revision <4 chars>] "
                     "[--serial <text>] [--sleep <minutes>] [--off <minutes>] [--firmware-after <4 chars>] "
                     "[--refuse-chunk <n>] [--power-event] "
                     "[--installer <program> [--driver-key <NNNN>]]\n",
                     error.c_str());
        return 2;
    }
    ::signal(SIGPIPE, SIG_IGN); // a reader of the ready line that has gone is no reason to die
    // Before the scanner starts its threads, so that none of them takes the signals.
    scannersim::StopSignal stop;
    if (!stop.IsValid()) {
        std::perror("scannersim: signals");
        return 1;
    }
    std::unique_ptr<scannersim::ServedScanner> served;
    std::unique_ptr<scannersim::ScannerPowerEvent> power;
    std::shared_ptr<sim::SimulatedScanner> scanner;
    try {
        scanner = std::make_shared<sim::SimulatedScanner>(options->productId);
        scannersim::ApplyIdentity(*options, *scanner);
        served = scannersim::ServedScanner::PlugIn(*options, scanner, &error);
        if (served != nullptr && !options->installer.empty() &&
            !scannersim::RunInstaller(options->installer, served->DevicePath(), options->driverKey, &error)) {
            served.reset();
        }
        if (served != nullptr && options->powerEvent) {
            power = std::make_unique<scannersim::ScannerPowerEvent>(served->DevicePath());
            if (!power->Set()) {
                error = "the scanner-power event could not be made";
                served.reset();
            }
        }
    } catch (const std::exception& e) {
        error = e.what();
        served.reset();
    }
    if (served == nullptr) {
        std::fprintf(stderr, "scannersim: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", platform::Utf16ToUtf8(served->DevicePath()).c_str());
    std::fflush(stdout);
    scannersim::ControlChannel channel(*scanner);
    stop.Wait([&channel](const std::string& line) { return channel.Handle(line); });
    // Removal: the event goes down before the device does.
    power.reset();
    served.reset();
    return 0;
}
