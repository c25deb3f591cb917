// The prefix's administrator pins (platform/advapi32/administrator_kind.h) for tests: a fresh
// test prefix pins its creator as an elevated administrator; a test that shows another kind pins
// it here, for its account or one process.
#pragma once

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "platform/advapi32/administrator_kind.h"

namespace testing_support {

// Replaces the pins with the lines given ("user 0 filtered\n", ...); the file stays writable by
// its owner alone, as it must be to count.
inline void WriteAdministratorPins(const std::string& lines) {
    const std::string path = platform::AdministratorPinFile();
    {
        std::ofstream file(path, std::ios::trunc);
        file << lines;
    }
    ::chmod(path.c_str(), 0644);
}

inline std::string PinLine(const char* what, unsigned long id, platform::AdministratorKind kind) {
    return std::string(what) + " " + std::to_string(id) + " " + platform::AdministratorKindName(kind) + "\n";
}

} // namespace testing_support
