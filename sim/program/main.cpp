// scannersim --pid 01B3 [--instance <id>] [--model <text>] [--revision <4 chars>] [--serial <text>]
//            [--sleep <minutes>] [--off <code>] [--firmware-after <4 chars>] [--refuse-chunk <n>]
//            [--power-event]
//            [--installer <program> [--driver-key <NNNN>]]
//            [--sheets <n> [--duplex] [--page-length <1/1200 inch>]] [--feed-delay <ms>] [--rate <bytes/ms>]
// scannersim --help
//
// Plugs a simulated scanner into the prefix (KRN_PREFIX) and serves it to the prefix's processes
// until SIGTERM, SIGINT or the end of standard input; then unplugs it. Once the device is there it
// prints its device interface path, one line, so that a script or test can wait for it. With
// --power-event it keeps the scanner-power event set while the device is plugged in, as the HAL
// service does; with --installer it runs the installer stand-in for the device first; with --sheets
// its hopper holds that many generated sheets from the start. Lines on
// its standard input are commands of the control channel (ControlChannel.h), answered on its
// standard output.
#include <signal.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/devices/device_installer.h"
#include "platform/text/unicode.h"
#include "sim/device/SimulatedScanner.h"
#include "sim/program/ControlChannel.h"
#include "sim/program/ScannerPowerEvent.h"
#include "sim/program/ServedScanner.h"
#include "sim/program/SimulatorOptions.h"
#include "sim/program/StopSignal.h"

namespace {

constexpr const char* kUsage =
    "usage: scannersim --pid 01B3 [--instance <id>] [--model <text>] [--revision <4 chars>] "
    "[--serial <text>] [--sleep <minutes>] [--off <code>] [--firmware-after <4 chars>] "
    "[--refuse-chunk <n>] [--power-event] [--installer <program> [--driver-key <NNNN>]] "
    "[--sheets <n> [--duplex] [--page-length <1/1200 inch>]] [--feed-delay <ms>] [--rate <bytes/ms>]\n";

constexpr const char* kHelp =
    "Plugs a simulated scanner into the prefix (KRN_PREFIX), prints its device path and serves it\n"
    "until SIGTERM, SIGINT or the end of standard input.\n"
    "  --sheets <n>               load n generated sheets (numbered 1 to n) at start\n"
    "  --duplex                   ... printed on both sides (else simplex: blank backs)\n"
    "  --page-length <1/1200 in>  ... pages of this length (0: as long as the scan window)\n"
    "  --feed-delay <ms>          time from a sheet's feed to its first data (as feed-delay)\n"
    "  --rate <bytes/ms>          each side's data arrive at this rate (as rate; 0: at once)\n"
    "  --sleep <minutes>          the power-saving time the device holds at start\n"
    "  --off <code>               the power-off time in the device's coding: 0 never, 31-59 one\n"
    "                             minute more than they mean, other values minutes; 30 \"not set\",\n"
    "                             which the driver replaces and writes back: 0 in North America or\n"
    "                             an unknown region, else 240 with firmware above 1.02 (01C2 and\n"
    "                             01C7: 1.10), else 30\n"
    "Commands on standard input, one a line, answered with one line:\n";

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        std::printf("%s%s%s", kUsage, kHelp, scannersim::ControlChannel::Help().c_str());
        return 0;
    }
    std::string error;
    const std::optional<scannersim::SimulatorOptions> options =
        scannersim::ParseSimulatorOptions(arguments, &error);
    if (!options) {
        std::fprintf(stderr, "scannersim: %s\n%s", error.c_str(), kUsage);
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
        // The control channel asks for commands and violations only, never for pipe data.
        scanner->GetTranscript().SetKeptBytes(0);
        scannersim::ApplyIdentity(*options, *scanner);
        scanner->Scan().SetFeedDelay(options->feedDelay);
        scanner->Scan().SetArrivalRate(options->arrivalRate);
        if (options->sheets != 0) {
            scanner->LoadSheets(options->sheets, options->duplex, options->pageLength);
        }
        served = scannersim::ServedScanner::PlugIn(*options, scanner, &error);
        if (served != nullptr && !options->installer.empty() &&
            !platform::RunDeviceInstaller(options->installer, served->DevicePath(), options->driverKey,
                                          &error)) {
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
