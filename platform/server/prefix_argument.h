// The command line of the programs that serve one prefix (the platform server and its bus
// watch): exactly "--prefix <folder>", the folder not empty.
#pragma once

#include <cstring>
#include <optional>
#include <string>

namespace platform::server {

// The folder the arguments name; nothing when they are not that one form.
inline std::optional<std::string> PrefixArgument(int argc, const char* const* argv) {
    if (argc != 3 || std::strcmp(argv[1], "--prefix") != 0 || argv[2][0] == 0) {
        return std::nullopt;
    }
    return std::string(argv[2]);
}

} // namespace platform::server
