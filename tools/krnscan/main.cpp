// krnscan: scans the whole hopper of a scanner into image files, one a side.
//
// krnscan [--device PATH | --simulate [--sheets N] [--page-length MILS]] [--list]
//         [--source front|back|duplex] [--mode mono|gray|color] [--resolution DPI] [--jpeg]
//         [--format png|pnm] [--output DIR]
//
// Without --device it takes the first scanner of the driver's list in the prefix (KRN_PREFIX);
// --simulate plugs a simulated scanner loaded with duplex sheets into a prefix of its own. Each
// side becomes sheet-NNN-front or sheet-NNN-back in the output folder: .png, .pbm/.pgm/.ppm with
// --format pnm, or .jpg for a JPEG transfer. Exit code 0 when the job ran to its end, 1 when it
// failed (one line on standard error says why), 2 for a bad command line.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/krnscan/ScanOptions.h"
#include "tools/krnscan/ScanProgram.h"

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
    return krnscan::RunScanProgram(*options, {KRN_BUILT_SCANNERSIM, KRN_BUILT_SCANLLD});
}
