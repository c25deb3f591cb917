#include "fuzz/FuzzEnvironment.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/core/prefix.h"
#include "testing/platform/TestPrefix.h"

namespace {

std::string& OwnPrefix() {
    static std::string prefix;
    return prefix;
}

void RemoveOwnPrefix() {
    testing_support::RemovePrefix(OwnPrefix());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (OwnPrefix().empty()) {
        OwnPrefix() = testing_support::MakeFreshPrefix();
        std::atexit(&RemoveOwnPrefix);
    }
    return 0;
}

namespace fuzz {

namespace {

std::string HostPathOf(std::string_view name) {
    const std::filesystem::path folder = std::filesystem::path(platform::PrefixFolder()) / "drive_c" / "fuzz";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return (folder / name).string();
}

} // namespace

std::u16string InputFilePath(std::string_view name) {
    return platform::ToWindowsPath(HostPathOf(name));
}

std::u16string WriteInputFile(std::string_view name, std::span<const std::uint8_t> bytes) {
    const std::string path = HostPathOf(name);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return {};
    }
    // An empty input is an empty file; fwrite must not be handed its null data pointer.
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written) {
        return {};
    }
    return platform::ToWindowsPath(path);
}

} // namespace fuzz
