// A prefix made for the life of one process (a scan program's scratch installation) names that
// process in its owner file. The prefix's platform server watches the owner: once it has ended,
// however it ended, the server stops the services it started for the prefix, ends them for good
// after a short grace, and removes the folder when no process is connected any more. A prefix
// without the file (an installation that serves for years, a test's prefix) is never ended this
// way: it is served while it is used, whoever started its server.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/core/unique_fd.h"

namespace platform {

struct PrefixOwner {
    pid_t pid = 0;
    // The process's start time in clock ticks since boot (/proc/<pid>/stat), so that a later
    // process given the same id is not taken for the owner.
    unsigned long long startTime = 0;
};

// The owner file's host path inside the prefix folder.
std::string PrefixOwnerFile(const std::string& prefixFolder);

// The running process of that id; nothing when there is none.
std::optional<PrefixOwner> RunningProcess(pid_t pid);

// Names the owner of the prefix folder; before anything starts the prefix's server, which reads
// it once. False, with a one-line reason, when the file cannot be written.
bool WritePrefixOwner(const std::string& prefixFolder, const PrefixOwner& owner, std::string* error);
// The same for this process.
bool ClaimPrefix(const std::string& prefixFolder, std::string* error);

// The owner the folder names; nothing when it has no (readable) owner file.
std::optional<PrefixOwner> ReadPrefixOwner(const std::string& prefixFolder);

// A descriptor that polls readable once the owner has ended; an invalid one when it has ended
// already (or its id now names another process).
UniqueFd WatchPrefixOwner(const PrefixOwner& owner);

} // namespace platform
