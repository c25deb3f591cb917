// krnscan: scans the whole hopper of a scanner into image files, one a side.
//
// krnscan [--device PATH | --simulate [--sheets N] [--page-length MILS] [--sim-fast]
//          [--sim-command CMD]...] [--list] [--direct] [--settings FILE]
//         [--source front|back|duplex] [--mode mono|gray|color] [--resolution DPI] [--jpeg]
//         [--format png|pnm] [--output DIR]
//
// It scans as an imaging application does: through the in-process HAL, which the scanner's driver
// key names, and the scanner's HAL service. Without --device it takes the first installed scanner
// in the prefix (KRN_PREFIX); --simulate plugs a simulated scanner loaded with duplex sheets into
// a prefix of its own and installs the stack for it there. --direct drives the driver scanlld.dll
// in this process instead (without --device: the first scanner of the driver's list). Each
// side becomes sheet-NNN-front or sheet-NNN-back in the output folder: .png, .pbm/.pgm/.ppm with
// --format pnm, or .jpg for a JPEG transfer; each is written under a name ending in ".part" and
// takes its own name once complete. --settings sends a current-settings document of the
// driver's own format, the options beside it applied on top; --simulate runs at a real scanner's
// pace unless --sim-fast, and --sim-command passes commands to the simulator's control channel.
// Exit code 0 when the job ran to its end, 1 when it failed or the scanner stopped it (one line on
// standard error says why), 2 for a bad command line, 3 when it ran to its end with a sheet the
// scanner flagged (a waited double feed, a folded corner), 130 or 143 when Ctrl-C or SIGTERM ended
// it (the sides written before are kept, what the program started is stopped).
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
        std::printf("%s", krnscan::UsageText());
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
