// Claiming a prefix for this process: its owner file written and read, and a watch on whether the process it
// names still runs.
#include "platform/core/prefix_owner.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace platform {
namespace {

// Field 22 of /proc/<pid>/stat, counted after the command name, which may hold blanks and ')'.
std::optional<unsigned long long> StartTimeOf(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(file, text)) {
        return std::nullopt;
    }
    const std::size_t nameEnd = text.rfind(')');
    if (nameEnd == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields(text.substr(nameEnd + 1));
    std::string field;
    // The state is field 3; the start time is 19 fields after it.
    for (int index = 3; index < 22 && fields >> field; ++index) {
    }
    unsigned long long startTime = 0;
    if (!(fields >> startTime)) {
        return std::nullopt;
    }
    return startTime;
}

} // namespace

std::string PrefixOwnerFile(const std::string& prefixFolder) {
    return prefixFolder + "/owner";
}

std::optional<PrefixOwner> RunningProcess(pid_t pid) {
    const std::optional<unsigned long long> startTime = StartTimeOf(pid);
    if (!startTime) {
        return std::nullopt;
    }
    return PrefixOwner{pid, *startTime};
}

bool WritePrefixOwner(const std::string& prefixFolder, const PrefixOwner& owner, std::string* error) {
    const std::string path = PrefixOwnerFile(prefixFolder);
    std::ofstream file(path, std::ios::trunc);
    file << owner.pid << " " << owner.startTime << "\n";
    file.close();
    if (!file) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool ClaimPrefix(const std::string& prefixFolder, std::string* error) {
    const std::optional<PrefixOwner> self = RunningProcess(::getpid());
    if (!self) {
        *error = "this process's start time cannot be read";
        return false;
    }
    return WritePrefixOwner(prefixFolder, *self, error);
}

std::optional<PrefixOwner> ReadPrefixOwner(const std::string& prefixFolder) {
    std::ifstream file(PrefixOwnerFile(prefixFolder));
    PrefixOwner owner;
    long long pid = 0;
    if (!(file >> pid >> owner.startTime) || pid <= 0) {
        return std::nullopt;
    }
    owner.pid = static_cast<pid_t>(pid);
    return owner;
}

UniqueFd WatchPrefixOwner(const PrefixOwner& owner) {
    UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, owner.pid, 0)));
    // Checked once the descriptor is held: a start time that matches then is the owner's own.
    if (pidfd.Get() >= 0 && StartTimeOf(owner.pid) != owner.startTime) {
        return UniqueFd();
    }
    return pidfd;
}

} // namespace platform
