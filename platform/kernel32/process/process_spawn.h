// Starting a host process for CreateProcessW: the ELF executable run directly, with the Windows
// arguments as its argv, the whole environment, and no descriptor of this process but the three
// standard ones.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/winapi/types.h"

namespace platform {

// The account a new process runs as, when not this process's.
struct SpawnCredentials {
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
};

// ERROR_SUCCESS and the new process's id, or the Win32 error of the failed start (a file that is
// no ELF executable gives ERROR_BAD_EXE_FORMAT). folder empty: the caller's current folder. With
// credentials the process runs as that account (which needs root), its folder changed as it.
DWORD SpawnProcess(const std::string& executable, const std::vector<std::string>& arguments,
                   const std::string& folder, pid_t& pid, const SpawnCredentials* credentials = nullptr);

} // namespace platform
