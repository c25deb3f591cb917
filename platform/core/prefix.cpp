#include "platform/core/prefix.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/text/unicode.h"

namespace platform {
namespace {

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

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
    bool resolving = true;
    for (const auto& part : parts) {
        if (part == ".") {
            continue;
        }
        std::string next = part;
        if (resolving && part != "..") {
            const std::string candidate = base.empty() ? part : base + "/" + part;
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

} // namespace

std::string PrefixFolder() {
    // Read on every call: a test may point a process at a fresh prefix.
    std::string path;
    if (const char* env = std::getenv("KRN_PREFIX"); env != nullptr && *env != 0) {
        path = env;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != 0) {
        path = std::string(home) + "/.krn-prefix";
    } else {
        path = "/tmp/krn-prefix";
    }
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    // Made once per prefix and process: a prefix that its owner removed later (a finished test, a
    // cleaned-up user) is not brought back by a process that merely still looks at it.
    static std::mutex ensuredLock;
    static std::string ensured;
    std::lock_guard<std::mutex> lock(ensuredLock);
    if (ensured != path) {
        std::error_code ec;
        std::filesystem::create_directories(path + "/drive_c", ec);
        ensured = path;
    }
    return path;
}

std::string PrefixFile(std::string_view name) { return PrefixFolder() + "/" + std::string(name); }

std::string ToHostPath(std::u16string_view windowsPath) {
    const std::string path = Utf16ToUtf8(windowsPath);
    if (path.empty()) {
        return {};
    }
    const bool trailingSlash = path.back() == '\\' || path.back() == '/';
    if (path.size() >= 2 && path[1] == ':') {
        const char drive = static_cast<char>(path[0] | 0x20);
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
    if (path.rfind("\\\\", 0) == 0 || path.rfind("//", 0) == 0) {
        return {};
    }
    if (path[0] == '\\' || path[0] == '/') {
        return Resolve(PrefixFolder() + "/drive_c", SplitComponents(path), trailingSlash);
    }
    return Resolve({}, SplitComponents(path), trailingSlash);
}

std::u16string ToWindowsPath(std::string_view hostPath) {
    std::string path(hostPath);
    const std::string drive = PrefixFolder() + "/drive_c";
    std::string result;
    if (path == drive || path.rfind(drive + "/", 0) == 0) {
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
