// The folder the sides go into: made when missing, and tried with a file of its own before the
// scanner is taken, so that a folder that takes no file (read-only, full, not a folder) is told
// before a sheet is fed.
#pragma once

#include <string>

namespace krnscan {

// False, with a one-line reason naming the system's cause, when it cannot be made or written.
bool PrepareOutputFolder(const std::string& folder, std::string* error);

} // namespace krnscan
