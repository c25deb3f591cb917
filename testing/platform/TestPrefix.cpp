// Making a fresh prefix for the test process, claimed by it and administered by its user, and removing a
// prefix.
#include "testing/platform/TestPrefix.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/core/prefix.h"
#include "platform/core/prefix_owner.h"
#include "testing/platform/AdministratorPins.h"
#include "testing/platform/PrefixPrograms.h"

namespace testing_support {

std::string MakeFreshPrefix(std::string* previous, const std::string& parent) {
    const std::filesystem::path folder =
        parent.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(parent);
    std::string pattern = (folder / "krn-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    // The test process owns its prefix: a test binary that is killed (a suite's time-out, a Ctrl-C)
    // does not leave the prefix's server and services running for good.
    std::string error;
    if (!platform::ClaimPrefix(pattern, &error)) {
        std::abort();
    }
    std::string replaced = platform::SetPrefixFolder(pattern);
    // Tests seed HKLM as an installation would: the prefix's creator administers it.
    WriteAdministratorPins(PinLine("user", ::getuid(), platform::AdministratorKind::Elevated));
    if (previous != nullptr) {
        *previous = std::move(replaced);
    }
    return pattern;
}

void RemovePrefix(const std::string& path) {
    // The prefix's programs first: one that still runs may lay files into the folder again.
    EndProgramsOfPrefix(path);
    if (platform::RemovePrefixFolder(path)) {
        return;
    }
    // A prefix left behind costs the temporary folder its size on every run: say so, with what
    // stayed (a file a program of the prefix still writes names the program).
    std::string left;
    std::error_code ec;
    int shown = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
         !ec && it != std::filesystem::recursive_directory_iterator() && shown < 12;
         it.increment(ec), ++shown) {
        left += " " + it->path().lexically_relative(path).string();
    }
    std::fprintf(stderr, "test prefix: could not remove %s; left:%s\n", path.c_str(), left.c_str());
}

} // namespace testing_support
