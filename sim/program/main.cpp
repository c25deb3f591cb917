// scannersim --pid 01B3 [--instance <id>]
//
// Plugs a simulated scanner into the prefix (KRN_PREFIX) and serves it to the prefix's processes
// until SIGTERM, SIGINT or the end of standard input; then unplugs it. Once the device is there it
// prints its device interface path, one line, so that a script or test can wait for it.
#include <signal.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/unicode.h"
#include "sim/SimulatedScanner.h"
#include "sim/program/ServedScanner.h"
#include "sim/program/SimulatorOptions.h"
#include "sim/program/StopSignal.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string error;
    const std::optional<scannersim::SimulatorOptions> options =
        scannersim::ParseSimulatorOptions(arguments, &error);
    if (!options) {
        std::fprintf(stderr, "scannersim: %s\nusage: scannersim --pid 01B3 [--instance <id>]\n",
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
    try {
        served = scannersim::ServedScanner::PlugIn(
            *options, std::make_shared<sim::SimulatedScanner>(options->productId), &error);
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (served == nullptr) {
        std::fprintf(stderr, "scannersim: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", platform::Utf16ToUtf8(served->DevicePath()).c_str());
    std::fflush(stdout);
    stop.Wait();
    served.reset();
    return 0;
}
