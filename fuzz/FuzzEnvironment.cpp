// The process's prefix, made in LLVMFuzzerInitialize in the folder PrefixParent chooses and removed at exit;
// the flags added unless the command line gives them; and the input files the calls read (WriteInputFile).
#include "fuzz/FuzzEnvironment.h"

#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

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

// The folder that holds the process's prefix: the one scripts/fuzz.sh names for the run
// (KRN_FUZZ_PREFIX_PARENT), which it removes after the process, however the process ended; else a
// memory file system where the host has one, for the targets rewrite and remove small files of
// the prefix on every input, and a disk mounted to discard each freed block waits for the device
// every time; else the system's temporary folder.
std::string PrefixParent() {
    const char* given = std::getenv("KRN_FUZZ_PREFIX_PARENT");
    if (given != nullptr && *given != '\0' && ::access(given, W_OK | X_OK) == 0) {
        return given;
    }
    constexpr char kMemoryFolder[] = "/dev/shm";
    struct statfs st {};
    if (::statfs(kMemoryFolder, &st) == 0 && st.f_type == TMPFS_MAGIC &&
        ::access(kMemoryFolder, W_OK | X_OK) == 0) {
        return kMemoryFolder;
    }
    return {};
}

constexpr char kInputTimeoutFlag[] = "-timeout=30";

bool& StateKept() {
    static bool kept = false;
    return kept;
}

// libFuzzer reads its flags after LLVMFuzzerInitialize returns: a flag added here counts as given
// on the command line, unless the command line names that flag itself.
void AddFlagsUnlessGiven(int* argc, char*** argv, const std::vector<const char*>& flags) {
    static std::vector<char*> arguments;
    std::vector<char*> added;
    for (const char* flag : flags) {
        const std::string_view name(flag, std::string_view(flag).find('=') + 1);
        bool given = false;
        for (int i = 1; i < *argc; ++i) {
            given = given || std::string_view((*argv)[i]).starts_with(name);
        }
        if (!given) {
            added.push_back(const_cast<char*>(flag));
        }
    }
    if (added.empty()) {
        return;
    }
    std::vector<char*> made(*argv, *argv + *argc);
    made.insert(made.begin() + 1, added.begin(), added.end());
    made.push_back(nullptr);
    arguments = std::move(made);
    *argc = static_cast<int>(arguments.size() - 1);
    *argv = arguments.data();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    if (argc != nullptr && argv != nullptr && *argc > 0) {
        // An input that runs this long is a hang: libFuzzer's own default waits twenty minutes,
        // also when a hang's file is run again by hand. No input of a target waits that long.
        std::vector<const char*> flags{kInputTimeoutFlag};
        if (StateKept()) {
            flags.push_back("-detect_leaks=0");
        }
        AddFlagsUnlessGiven(argc, argv, flags);
    }
    if (OwnPrefix().empty()) {
        OwnPrefix() = testing_support::MakeFreshPrefix(nullptr, PrefixParent());
        std::atexit(&RemoveOwnPrefix);
    }
    return 0;
}

namespace fuzz {

KeepsStateAcrossInputs::KeepsStateAcrossInputs() {
    StateKept() = true;
}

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
