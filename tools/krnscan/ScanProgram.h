// The program's run: find (or plug in) the scanner, open and lock it, apply the options, scan the
// hopper, unlock and close; progress and the summary on standard output, errors as one line on
// standard error.
#pragma once

#include "tools/krnscan/ScanOptions.h"

namespace krnscan {

// Where the build put the simulator program and the driver module.
struct BuiltPrograms {
    std::string simulator;
    std::string driver;
};

// The program's exit code: 0 when the job ran to its end.
int RunScanProgram(const ScanOptions& options, const BuiltPrograms& built);

} // namespace krnscan
