// An account's administrator kind: from its groups on the host, or from the prefix's pin file when that file
// can be trusted.
#include "platform/advapi32/administrator_kind.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/prefix.h"
#include "platform/core/unique_fd.h"

namespace platform {
namespace {

constexpr const char* kAdministratorGroupNames[] = {"sudo", "adm", "wheel", "admin"};
constexpr const char* kPinFileName = "administrator-kinds";
// A pin file is a handful of lines; anything longer is not read past this.
constexpr std::size_t kMaxPinFileBytes = 64 * 1024;
// More groups than any account has.
constexpr int kMaxGroups = 65536;
constexpr std::size_t kMaxAccountBuffer = 1 << 20;

std::optional<AdministratorKind> KindNamed(const std::string& name) {
    if (name == "standard") {
        return AdministratorKind::Standard;
    }
    if (name == "filtered") {
        return AdministratorKind::Filtered;
    }
    if (name == "elevated") {
        return AdministratorKind::Elevated;
    }
    return std::nullopt;
}

// Whether a file (and its folder) can only have been written by the prefix's owner or root.
bool Trusted(const struct stat& file, const struct stat& folder) {
    if (!S_ISREG(file.st_mode) || (file.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return false;
    }
    if (file.st_uid != 0 && file.st_uid != folder.st_uid) {
        return false;
    }
    const bool othersMayChangeFolder = (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    return !othersMayChangeFolder || (folder.st_mode & S_ISVTX) != 0;
}

// The pin file's text when it can be trusted, else nothing.
std::optional<std::string> ReadPins() {
    const std::string folderPath = PrefixFolder();
    struct stat folder {};
    if (::stat(folderPath.c_str(), &folder) != 0) {
        return std::nullopt;
    }
    UniqueFd fd(::open(AdministratorPinFile().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat file {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &file) != 0 || !Trusted(file, folder)) {
        return std::nullopt;
    }
    std::string text(std::min<std::size_t>(static_cast<std::size_t>(file.st_size), kMaxPinFileBytes), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t got = ::read(fd.Get(), text.data() + done, text.size() - done);
        if (got <= 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    text.resize(done);
    return text;
}

// The next word of the line (a run of characters between white space, as a stream reads one),
// taken off the line's front; empty when none is left.
std::string_view NextWord(std::string_view& line) {
    const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    std::size_t start = 0;
    while (start < line.size() && isSpace(line[start])) {
        ++start;
    }
    std::size_t end = start;
    while (end < line.size() && !isSpace(line[end])) {
        ++end;
    }
    const std::string_view word = line.substr(start, end - start);
    line.remove_prefix(end);
    return word;
}

// Lines of "<what> <id> <kind>", the rest of a line from "#" on a comment. Read in place: every
// question about an account or a process reads the whole file, and a stream made for each line
// cost more than the answer.
std::optional<AdministratorKind> FindPin(const std::string& pins, const char* what, unsigned long id) {
    std::string_view rest(pins);
    while (!rest.empty()) {
        const std::size_t newline = rest.find('\n');
        std::string_view line = rest.substr(0, newline);
        rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
        line = line.substr(0, line.find('#'));
        const std::string_view kindOfPin = NextWord(line);
        const std::string idText(NextWord(line));
        const std::string_view kindName = NextWord(line);
        if (kindName.empty() || kindOfPin != what) {
            continue;
        }
        char* end = nullptr;
        const unsigned long pinned = std::strtoul(idText.c_str(), &end, 10);
        if (end == idText.c_str() || *end != 0 || pinned != id) {
            continue;
        }
        if (auto kind = KindNamed(std::string(kindName))) {
            return kind;
        }
    }
    return std::nullopt;
}

} // namespace

const std::vector<gid_t>& AdministratorGroupIds() {
    static const std::vector<gid_t> groups = [] {
        std::vector<gid_t> found;
        for (const char* name : kAdministratorGroupNames) {
            if (const group* entry = ::getgrnam(name); entry != nullptr) {
                found.push_back(entry->gr_gid);
            }
        }
        return found;
    }();
    return groups;
}

bool InAnyGroup(gid_t gid, const std::vector<gid_t>& groups, const std::vector<gid_t>& of) {
    const auto isOneOf = [&](gid_t group) { return std::find(of.begin(), of.end(), group) != of.end(); };
    return isOneOf(gid) || std::any_of(groups.begin(), groups.end(), isOneOf);
}

AdministratorKind NaturalAdministratorKind(uid_t uid, gid_t gid, const std::vector<gid_t>& groups) {
    if (uid == 0) {
        return AdministratorKind::Elevated;
    }
    return InAnyGroup(gid, groups, AdministratorGroupIds()) ? AdministratorKind::Filtered
                                                            : AdministratorKind::Standard;
}

AdministratorKind AdministratorKindOf(uid_t uid, pid_t pid, AdministratorKind natural) {
    const std::optional<std::string> pins = ReadPins();
    if (!pins) {
        return natural;
    }
    if (pid > 0) {
        if (auto kind = FindPin(*pins, "process", static_cast<unsigned long>(pid))) {
            return *kind;
        }
    }
    return FindPin(*pins, "user", uid).value_or(natural);
}

AdministratorKind ProcessAdministratorKind() {
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(0, ::getgroups(0, nullptr))));
    const int count = ::getgroups(static_cast<int>(groups.size()), groups.data());
    groups.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    const uid_t uid = ::geteuid();
    return AdministratorKindOf(uid, ::getpid(), NaturalAdministratorKind(uid, ::getegid(), groups));
}

std::vector<gid_t> AccountGroups(uid_t uid, gid_t* primary) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    while (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < kMaxAccountBuffer) {
        buffer.resize(buffer.size() * 2);
    }
    if (found == nullptr) {
        return {};
    }
    *primary = found->pw_gid;
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    while (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0 && count < kMaxGroups) {
        groups.resize(static_cast<std::size_t>(count));
    }
    groups.resize(static_cast<std::size_t>(std::max(0, std::min(count, static_cast<int>(groups.size())))));
    return groups;
}

std::string AdministratorPinFile() {
    return PrefixFile(kPinFileName);
}

const char* AdministratorKindName(AdministratorKind kind) {
    switch (kind) {
    case AdministratorKind::Standard:
        return "standard";
    case AdministratorKind::Filtered:
        return "filtered";
    case AdministratorKind::Elevated:
        break;
    }
    return "elevated";
}

} // namespace platform
