// Starting the prefix's platform server. The server is the program platform-server, found through
// KRN_PLATFORM_SERVER or else beside libplatform itself. It is started detached from the process
// that needs it: a grandchild in a session of its own, holding no descriptor of the starter but
// the log file <prefix>/server.log as its standard error, so that no one waits for it and no
// signal meant for the starter's group reaches it.
#pragma once

#include <string>

namespace platform {

// The program's path; empty when it cannot be found.
std::string ServerProgramPath();

// Starts a server for the prefix folder and returns without waiting for it to listen. False when
// the program cannot be found or the process cannot be made. Two servers started at once settle
// among themselves which one serves (platform/server/listener.h).
bool StartServer(const std::string& prefixFolder);

} // namespace platform
