// Starting a service's process from its ImagePath: the program that the command line names (a
// quoted path may hold blanks and be followed by arguments; C:\ paths map into the prefix), run
// as the service's account with the server's environment and the prefix named by its real path,
// its current folder the system folder, no descriptor of the server's but the standard three.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/core/unique_fd.h"
#include "platform/winapi/types.h"

namespace platform::server {

struct StartedProcess {
    pid_t pid = 0;
    UniqueFd pidfd; // the server is the parent: it reaps the process
};

// ERROR_SUCCESS and the process, or the Win32 error: ERROR_SERVICE_LOGON_FAILED when the account
// differs from the server's and the server is not root, so cannot become it; the program's
// errors (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_BAD_EXE_FORMAT, ERROR_ACCESS_DENIED).
DWORD StartServiceProcess(const std::u16string& imagePath, uid_t account, const std::string& prefixFolder,
                          StartedProcess* started);

} // namespace platform::server
