// Moving the temporary folder of a process on the emulated USB bus off /dev.
#include "testing/platform/TemporaryFolder.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace testing_support {
namespace {

// Links are resolved first, and the path need not exist in full; if resolving fails, the text is
// judged as given. The slash in the prefix matters: /dev/shm/x matches, /devices does not.
bool UnderDev(const std::string& folder) {
    std::error_code ec;
    const std::string resolved = std::filesystem::weakly_canonical(folder, ec).string();
    const std::string& path = ec ? folder : resolved;
    return path == "/dev" || path.starts_with("/dev/");
}

} // namespace

std::string KeepTemporaryFolderOffDev() {
    const char* preload = std::getenv("LD_PRELOAD");
    const char* configured = std::getenv("TMPDIR");
    // The null tests come before the calls that read the strings.
    if (preload == nullptr || std::strstr(preload, "umockdev-preload") == nullptr || configured == nullptr ||
        !UnderDev(configured)) {
        return {};
    }
    // Copied because setenv below may invalidate the pointer getenv returned, and the message
    // still needs the old value.
    const std::string wanted = configured;
    constexpr char kInstead[] = "/tmp";
    std::error_code ec;
    // Making folders in a directory takes both write and search permission. The last test catches
    // a /tmp that is itself a link into /dev.
    if (!std::filesystem::is_directory(kInstead, ec) || ::access(kInstead, W_OK | X_OK) != 0 ||
        UnderDev(kInstead)) {
        return "TMPDIR " + wanted +
               " is under /dev, which the emulated USB bus's test bed stands in for, and /tmp cannot take "
               "the test's folders: set TMPDIR to a folder outside /dev";
    }
    ::setenv("TMPDIR", kInstead, 1);
    std::fprintf(stderr,
                 "TMPDIR %s is under /dev, which the emulated USB bus's test bed stands in for: the test's "
                 "folders go under %s\n",
                 wanted.c_str(), kInstead);
    return {};
}

} // namespace testing_support
