// The programs that run for a test's prefix: its platform server, the server's bus watch and the
// installers the watch starts, the services, the simulators. A prefix goes only once they have
// ended: one still running writes into the folder after it was removed (an installer the bus
// watch started a moment before the test ended lays the whole driver package again, and its
// registration starts a server for the remade prefix), and the folder stays behind.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testing_support {

// The processes but this one that run for the prefix (or a prefix inside it): started with it as
// KRN_PREFIX, or with it after --prefix (the server and its watch).
std::vector<pid_t> ProgramsOfPrefix(const std::string& prefix);

// Ends them: asked to end (SIGTERM), then killed when they are still there after a grace, and
// whatever they started meanwhile with them. False, with a line on standard error naming those
// left, when some still run after a generous bound.
bool EndProgramsOfPrefix(const std::string& prefix);

} // namespace testing_support
