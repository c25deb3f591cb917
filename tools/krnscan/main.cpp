// krnscan: scans the whole hopper of a scanner into image files, one a side. Its options are
// listed in ScanOptions.cpp (krnscan --help).
//
// It scans as an imaging application does: through the in-process HAL, which the scanner's driver
// key names, and the scanner's HAL service. Without --device it takes the first installed scanner
// in the prefix (KRN_PREFIX); --simulate plugs a simulated scanner loaded with duplex sheets into
// a prefix of its own and installs the stack for it there. --direct drives the driver scanlld.dll
// in this process instead (without --device: the first scanner of the driver's list). Each
// side becomes sheet-NNN-front or sheet-NNN-back in the output folder: .png, .pbm/.pgm/.ppm with
// --format pnm, or .jpg for a JPEG transfer; each is written under a name ending in ".part" and
// takes its own name once complete. The exit codes are in the help text; Ctrl-C or SIGTERM
// keeps the sides written before and stops what the program started.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/krnscan/ScanOptions.h"
#include "tools/krnscan/ScanProgram.h"
#include "tools/krnscan/StopSignals.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string error;
    const std::optional<krnscan::ScanOptions> options = krnscan::ParseScanOptions(arguments, &error);
    if (!options) {
        std::fprintf(stderr, "krnscan: %s\n%s", error.c_str(), krnscan::UsageText());
        return 2;
    }
    if (options->help) {
        std::printf("%s", krnscan::HelpText().c_str());
        return 0;
    }
    krnscan::CatchStopSignals();
    return krnscan::RunScanProgram(*options, {KRN_BUILT_SCANNERSIM,
                                              KRN_BUILT_SCANLLD,
                                              KRN_BUILT_INSTALLER,
                                              KRN_BUILT_HALSVC,
                                              KRN_BUILT_HALINPROC,
                                              KRN_BUILT_RASTERMM,
                                              {},
                                              {}});
}
