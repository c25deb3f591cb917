// What the scan program tells its user when a job ends with a device condition: what happened in
// words a person at the scanner acts on, after which sheet, and that the sides read before it are
// kept.
#pragma once

#include <cstddef>
#include <string>

#include "platform/winapi/types.h"

namespace krnscan {

// lCode: the failed Read's code; strDescription: the driver's text for it; uLastSheet: the last
// sheet whose sides were written (0: none); stSidesKept: the sides written.
std::string ScanConditionMessage(LONG lCode, const std::string& strDescription, unsigned uLastSheet,
                                 std::size_t stSidesKept);

} // namespace krnscan
