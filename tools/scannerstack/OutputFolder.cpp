// Making an output folder with the folders it lacks, trying it with a file, and removing what was made when
// it fails.
#include "tools/scannerstack/OutputFolder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace scannerstack {

namespace {

// Folders a path can have at most.
constexpr int kMaxDepth = 256;

// The folders of the path that do not exist yet, innermost first: those that making it makes.
std::vector<std::string> MissingFolders(const std::filesystem::path& folder) {
    std::vector<std::string> missing;
    std::error_code ec;
    std::filesystem::path at = folder.lexically_normal();
    if (!at.has_filename()) {
        at = at.parent_path();
    }
    for (int depth = 0; depth < kMaxDepth && !at.empty() && !std::filesystem::exists(at, ec); ++depth) {
        missing.push_back(at.string());
        if (at == at.parent_path()) {
            break;
        }
        at = at.parent_path();
    }
    return missing;
}

} // namespace

bool PrepareOutputFolder(const std::string& folder, std::string* error, std::vector<std::string>* made) {
    const std::vector<std::string> missing = MissingFolders(folder);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        *error = "cannot make the folder " + folder + ": " + ec.message();
        RemoveMadeFolders(missing);
        return false;
    }
    if (made != nullptr) {
        *made = missing;
    }
    // A real file, written and flushed: permission bits alone do not tell a read-only mount, an
    // administrator's bypass or a full disk.
    std::string probe = folder + "/.krn-probe-XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) {
        *error = "cannot write into the folder " + folder + ": " + std::strerror(errno);
        RemoveMadeFolders(missing);
        return false;
    }
    const char byte = 0;
    const bool written = ::write(fd, &byte, 1) == 1 && ::fsync(fd) == 0;
    const int writeError = errno;
    ::close(fd);
    ::unlink(probe.c_str());
    if (!written) {
        *error = "cannot write into the folder " + folder + ": " + std::strerror(writeError);
        RemoveMadeFolders(missing);
        return false;
    }
    return true;
}

void RemoveMadeFolders(const std::vector<std::string>& made) {
    for (const std::string& folder : made) {
        // Only while empty: a file another program put there meanwhile stays, and the folders above.
        std::error_code ec;
        if (!std::filesystem::remove(folder, ec)) {
            return;
        }
    }
}

} // namespace scannerstack
