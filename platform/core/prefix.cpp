// The prefix folder, found and set, and Windows paths mapped to host paths, each existing component in its
// own spelling.
#include "platform/core/prefix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/core/host_environment.h"
#include "platform/text/unicode.h"

namespace platform {
namespace {

// lstat does not follow a link, so a symbolic link whose target is missing still counts as an
// entry with that name.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// An empty folder means the current one, as for a relative path. The answer is empty when the
// folder cannot be opened or nothing matches; of several entries that differ only in case, the
// first one readdir gives wins.
std::string FindNoCase(const std::string& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) {
        return {};
    }
    std::string found;
    while (dirent* entry = ::readdir(dir)) {
        if (EqualsNoCase(std::string_view(entry->d_name), name)) {
            found = entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// Runs of slashes make no empty components: "\a//b\" gives "a" and "b". "." and ".." come through
// as they are, for Resolve to deal with.
std::vector<std::string> SplitComponents(std::string_view path) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            if (!current.empty()) {
                parts.push_back(current);
            }
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) {
        parts.push_back(current);
    }
    return parts;
}

// Appends the components to base, taking each existing entry's own spelling.
std::string Resolve(std::string base, const std::vector<std::string>& parts, bool trailingSlash) {
    // Turns false at the first component that does not exist; those after it keep the caller's
    // spelling and cost no folder scan. With only "Windows" on the drive, "windows\New\A.txt"
    // becomes "Windows/New/A.txt".
    bool resolving = true;
    for (const auto& part : parts) {
        if (part == ".") {
            continue;
        }
        std::string next = part;
        if (resolving && part != "..") {
            const std::string candidate = base.empty() ? part : base + "/" + part;
            // The exact spelling is tried first: it saves reading the folder, and it wins over an
            // entry that differs in case.
            if (!Exists(candidate)) {
                const std::string match = FindNoCase(base, part);
                if (!match.empty()) {
                    next = match;
                } else {
                    resolving = false;
                }
            }
        }
        if (base.empty()) {
            base = next;
        } else if (base == "/") {
            base += next;
        } else {
            base += "/" + next;
        }
    }
    if (trailingSlash && !base.empty() && base.back() != '/') {
        base += '/';
    }
    return base;
}

// The process's prefix: read from the environment once, then changed only by SetPrefixFolder.
struct ProcessPrefix {
    // Guards known, path and ensured. The generation is atomic so that PrefixGeneration can read
    // it without the lock.
    std::mutex mutex;
    bool known = false;
    std::string path;
    std::string ensured; // the prefix whose drive folder this process has made
    std::atomic<std::uint64_t> generation{0};
};

ProcessPrefix& Current() {
    static auto* prefix = new ProcessPrefix; // used by threads that outlive static destruction
    return *prefix;
}

std::string WithoutTrailingSlashes(std::string path) {
    // Stops at one character, so the root folder "/" stays itself.
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// KRN_PREFIX, else the folder in the home folder, else one in /tmp.
std::string PrefixFromEnvironment() {
    // A variable that is set but empty counts as unset, here and for HOME below.
    if (const std::optional<std::string> configured = HostVariable("KRN_PREFIX");
        configured && !configured->empty()) {
        return PrefixFolderFromVariable(*configured);
    }
    if (const std::optional<std::string> home = HostVariable("HOME"); home && !home->empty()) {
        return *home + "/.krn-prefix";
    }
    return "/tmp/krn-prefix";
}

// With the prefix's lock held.
const std::string& KnownPath(ProcessPrefix& prefix) {
    // The result refers to the stored path, which SetPrefixFolder may replace: it is good only
    // while the lock is held.
    if (!prefix.known) {
        prefix.path = WithoutTrailingSlashes(PrefixFromEnvironment());
        prefix.known = true;
    }
    return prefix.path;
}

} // namespace

std::string PrefixFolderFromVariable(std::string_view value) {
    if (value.empty() || value.front() != '/') {
        // The length is given because a string_view need not end in a zero byte.
        std::fprintf(stderr, "KRN_PREFIX must be an absolute path, not \"%.*s\"\n",
                     static_cast<int>(value.size()), value.data());
        std::fflush(stderr);
        // Not exit(): the prefix's lock is held, and what runs at exit may ask for the prefix.
        std::_Exit(2);
    }
    return WithoutTrailingSlashes(std::string(value));
}

// Returns a copy, as another thread may change the path once the lock is released.
std::string PrefixFolder() {
    ProcessPrefix& prefix = Current();
    std::lock_guard<std::mutex> lock(prefix.mutex);
    const std::string& path = KnownPath(prefix);
    // Made once per prefix and process: a prefix that its owner removed later (a finished test, a
    // cleaned-up user) is not brought back by a process that merely still looks at it.
    if (prefix.ensured != path) {
        // The error code keeps a failure from throwing. The path is recorded as ensured either
        // way, so the attempt is not repeated.
        std::error_code ec;
        std::filesystem::create_directories(path + "/drive_c", ec);
        prefix.ensured = path;
    }
    return path;
}

std::string SetPrefixFolder(std::string_view folder) {
    ProcessPrefix& prefix = Current();
    std::lock_guard<std::mutex> lock(prefix.mutex);
    // Taken before the variable is overwritten: if nobody has asked for the prefix yet, this is
    // what reads the environment. It is a copy, since the next line replaces the path.
    std::string previous = KnownPath(prefix);
    prefix.path = WithoutTrailingSlashes(std::string(folder));
    SetHostVariable("KRN_PREFIX", prefix.path.c_str());
    // A thread that sees the new number and then calls PrefixFolder waits for the lock held here,
    // and so gets the new path.
    prefix.generation.fetch_add(1, std::memory_order_release);
    return previous;
}

bool PinPrefixFolder(const std::string& folder) {
    // O_PATH is enough to reach files through the descriptor and needs no read permission on the
    // folder itself.
    const int pinned = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (pinned < 0) {
        return false;
    }
    // The descriptor is left open for good, because the prefix path now leads through it:
    // descriptor 7 makes it "/proc/self/fd/7".
    SetPrefixFolder("/proc/self/fd/" + std::to_string(pinned));
    // Must follow SetPrefixFolder, which has just put the /proc path in the variable; in a child
    // process that path would refer to the child's own descriptors.
    SetHostVariable("KRN_PREFIX", folder.c_str());
    return true;
}

std::uint64_t PrefixGeneration() {
    return Current().generation.load(std::memory_order_acquire);
}

bool RemovePrefixFolder(const std::string& folder) {
    // Ten attempts with a pause before all but the first: at most 180 ms of sleeping.
    constexpr int kAttempts = 10;
    constexpr auto kApart = std::chrono::milliseconds(20);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (attempt > 0) {
            std::this_thread::sleep_for(kApart);
        }
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        // Decides by looking again, not by what remove_all reported. An error while looking does
        // not prove that the folder is gone, so it leads to another attempt.
        if (!std::filesystem::exists(folder, ec) && !ec) {
            return true;
        }
    }
    return false;
}

std::string PrefixFile(std::string_view name) {
    return PrefixFolder() + "/" + std::string(name);
}

std::string ToHostPath(std::u16string_view windowsPath) {
    const std::string path = Utf16ToUtf8(windowsPath);
    if (path.empty()) {
        return {};
    }
    const bool trailingSlash = path.back() == '\\' || path.back() == '/';
    if (path.size() >= 2 && path[1] == ':') {
        // Setting this bit turns an ASCII capital into its small letter: 'C' (0x43) becomes 'c'
        // (0x63).
        const char drive = static_cast<char>(path[0] | 0x20);
        // "C:file" is refused here, while "C:" alone passes and gives the drive folder itself.
        if (path.size() > 2 && path[2] != '\\' && path[2] != '/') {
            return {}; // drive-relative paths are not used
        }
        const auto parts = SplitComponents(std::string_view(path).substr(2));
        if (drive == 'c') {
            return Resolve(PrefixFolder() + "/drive_c", parts, trailingSlash);
        }
        if (drive == 'z') {
            return Resolve("/", parts, trailingSlash);
        }
        return {};
    }
    // Has to come before the check for a single leading slash, which would take "\\server\share"
    // for a path on drive C.
    if (path.rfind("\\\\", 0) == 0 || path.rfind("//", 0) == 0) {
        return {};
    }
    if (path[0] == '\\' || path[0] == '/') {
        return Resolve(PrefixFolder() + "/drive_c", SplitComponents(path), trailingSlash);
    }
    // With an empty base, Resolve looks components up from the current folder and the result stays
    // relative.
    return Resolve({}, SplitComponents(path), trailingSlash);
}

std::u16string ToWindowsPath(std::string_view hostPath) {
    std::string path(hostPath);
    const std::string drive = PrefixFolder() + "/drive_c";
    std::string result;
    // The added slash keeps a sibling such as "drive_c2" from passing for the drive.
    if (path == drive || path.rfind(drive + "/", 0) == 0) {
        // For the drive folder itself, skipping the slash after it would start past the end, and
        // substr would throw; the limit makes the rest empty and the result "C:\".
        result = "C:\\" + path.substr(std::min(path.size(), drive.size() + 1));
    } else {
        result = "Z:\\" + (path.empty() || path[0] != '/' ? path : path.substr(1));
    }
    for (char& c : result) {
        if (c == '/') {
            c = '\\';
        }
    }
    return Utf8ToUtf16(result);
}

} // namespace platform
