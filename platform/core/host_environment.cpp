#include "platform/core/host_environment.h"

#include <cstdlib>

#include "platform/text/host_variable_hook.h"

extern char** environ;

namespace platform {

std::unique_lock<std::mutex> LockHostEnvironment() {
    static std::mutex* lock = new std::mutex; // used by threads that outlive static destruction
    return std::unique_lock<std::mutex>(*lock);
}

std::optional<std::string> HostVariable(const char* name) {
    const auto lock = LockHostEnvironment();
    const char* value = std::getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

namespace {

// text stands below core and reads the environment through this reader.
const bool g_hostVariableReaderInstalled = [] {
    SetHostVariableReader(&HostVariable);
    return true;
}();

} // namespace

bool SetHostVariable(const char* name, const char* value) {
    const auto lock = LockHostEnvironment();
    return value != nullptr ? ::setenv(name, value, 1) == 0 : ::unsetenv(name) == 0;
}

HostEnvironmentCopy::HostEnvironmentCopy() {
    {
        const auto lock = LockHostEnvironment();
        for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
            m_entries.emplace_back(*entry);
        }
    }
    m_pointers.reserve(m_entries.size() + 1);
    for (std::string& entry : m_entries) {
        m_pointers.push_back(entry.data());
    }
    m_pointers.push_back(nullptr);
}

} // namespace platform
