// The host process environment. The platform reads and writes it only here, under one lock: the
// Windows variables, the prefix, the copy a child process starts with. Libraries of the process
// read it without that lock (getenv inside a preload, the time zone), so a variable is added without
// ever freeing a table of variables another thread may still be walking: glibc's setenv moves the
// table when it grows and frees the old one. Code outside the platform that calls setenv while other
// threads run (a test changing LC_ALL) is not covered.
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
// The same with the lock already held.
bool PutHostVariable(const char* name, const char* value);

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
