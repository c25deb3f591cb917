#include "testing/TestPrefix.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace testing_support {

std::string MakeFreshPrefix() {
    std::string pattern = (std::filesystem::temp_directory_path() / "krn-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    ::setenv("KRN_PREFIX", pattern.c_str(), 1);
    return pattern;
}

void RemovePrefix(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

} // namespace testing_support
