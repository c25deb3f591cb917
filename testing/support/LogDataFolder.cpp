// Making and removing the test prefix's LOGDATA folder, and listing and reading its dump files.
#include "testing/support/LogDataFolder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/core/prefix.h"

namespace testing_support {

namespace {

// Mapped on every call: components that exist already are matched case-insensitively.
std::filesystem::path HostFolder() {
    return platform::ToHostPath(kLogDataFolder);
}

} // namespace

bool CreateLogDataFolder() {
    std::error_code error;
    std::filesystem::create_directories(HostFolder(), error);
    return std::filesystem::is_directory(HostFolder(), error);
}

void RemoveLogDataFolder() {
    std::error_code error;
    std::filesystem::remove_all(HostFolder(), error);
}

std::vector<std::string> LogDataFileNames() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(HostFolder(), error)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadLogDataFile(const std::string& name) {
    std::ifstream file(HostFolder() / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace testing_support
