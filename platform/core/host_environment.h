// The host process environment. glibc's getenv reads the environment while setenv may move it, so
// the platform reads and writes it only here, under one lock: the Windows variables, the prefix,
// the copy a child process starts with. Code outside the platform that calls setenv while other
// threads run (a test changing LC_ALL) is not covered; glibc's own readers (the time zone) are not
// either, which is why the platform writes the environment only when a program asks it to.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Held around any direct use of getenv, setenv, unsetenv or environ inside the platform.
std::unique_lock<std::mutex> LockHostEnvironment();

// A variable's value, or nothing when it is not set.
std::optional<std::string> HostVariable(const char* name);

// Sets the variable (a null value removes it); false when the host refuses (no memory, bad name).
bool SetHostVariable(const char* name, const char* value);

// The whole environment as one consistent copy, in the form execve and posix_spawn take.
class HostEnvironmentCopy {
public:
    HostEnvironmentCopy();
    HostEnvironmentCopy(const HostEnvironmentCopy&) = delete;
    HostEnvironmentCopy& operator=(const HostEnvironmentCopy&) = delete;

    // Null-terminated; valid while this copy lives.
    char* const* Entries() const { return m_pointers.data(); }

private:
    std::vector<std::string> m_entries;
    std::vector<char*> m_pointers;
};

} // namespace platform
