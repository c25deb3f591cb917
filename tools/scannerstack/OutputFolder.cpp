#include "tools/scannerstack/OutputFolder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace scannerstack {

bool PrepareOutputFolder(const std::string& folder, std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        *error = "cannot make the folder " + folder + ": " + ec.message();
        return false;
    }
    // A real file, written and flushed: permission bits alone do not tell a read-only mount, an
    // administrator's bypass or a full disk.
    std::string probe = folder + "/.krnscan-probe-XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) {
        *error = "cannot write into the folder " + folder + ": " + std::strerror(errno);
        return false;
    }
    const char byte = 0;
    const bool written = ::write(fd, &byte, 1) == 1 && ::fsync(fd) == 0;
    const int writeError = errno;
    ::close(fd);
    ::unlink(probe.c_str());
    if (!written) {
        *error = "cannot write into the folder " + folder + ": " + std::strerror(writeError);
        return false;
    }
    return true;
}

} // namespace scannerstack
