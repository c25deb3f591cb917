// The host environment's lock, and reading, adding and setting host variables in tables that readers may
// still hold.
#include "platform/core/host_environment.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>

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

namespace {

// The tables of variables this module made, each kept for the process's life: a reader that took
// one before it was replaced may still be walking it. Each new table has twice the room of the
// last, so they hold at most about twice the variables ever set.
struct OwnTables {
    std::deque<std::vector<char*>> tables;
    std::deque<std::string> entries; // "name=value", never moved
};

OwnTables& Own() {
    static OwnTables* own = new OwnTables; // read by threads that outlive static destruction
    return *own;
}

std::size_t CountEntries() {
    std::size_t count = 0;
    while (environ != nullptr && environ[count] != nullptr) {
        ++count;
    }
    return count;
}

// Appends a variable the table does not have yet: in place when the current table is ours and has
// room (the terminator is written before the entry, so a reader sees the old end or the new one),
// else into a new, larger table that replaces the old one in one store.
bool AddHostVariable(const char* name, const char* value) {
    if (*name == '\0' || std::strchr(name, '=') != nullptr) {
        errno = EINVAL;
        return false;
    }
    OwnTables& own = Own();
    const char* entry = own.entries.emplace_back(std::string(name) + "=" + value).c_str();
    const std::size_t count = CountEntries();
    std::vector<char*>* current = own.tables.empty() ? nullptr : &own.tables.back();
    if (current != nullptr && environ == current->data() && count + 1 < current->size()) {
        __atomic_store_n(&environ[count + 1], nullptr, __ATOMIC_RELEASE);
        __atomic_store_n(&environ[count], const_cast<char*>(entry), __ATOMIC_RELEASE);
        return true;
    }
    std::vector<char*>& table = own.tables.emplace_back(std::max<std::size_t>(2 * (count + 1), 64), nullptr);
    std::copy(environ, environ + count, table.begin());
    table[count] = const_cast<char*>(entry);
    __atomic_store_n(&environ, table.data(), __ATOMIC_RELEASE);
    return true;
}

} // namespace

bool PutHostVariable(const char* name, const char* value) {
    if (value == nullptr) {
        return ::unsetenv(name) == 0; // moves entries within the table, never frees it
    }
    if (std::getenv(name) != nullptr) {
        return ::setenv(name, value, 1) == 0; // replaces the entry in place
    }
    return AddHostVariable(name, value);
}

bool SetHostVariable(const char* name, const char* value) {
    const auto lock = LockHostEnvironment();
    return PutHostVariable(name, value);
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
