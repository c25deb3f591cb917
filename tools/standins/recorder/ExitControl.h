// What the recording stand-in does after recording its start, as the control file says
// (RecorderFiles.h).
#pragma once

#include <string>

namespace recorder {

// Follows the program's control file and answers the exit code to end with.
int FollowControl(const std::string& program);

} // namespace recorder
