// The service account book: reading and rewriting the prefix file, and each installed service's account.
#include "platform/server/service_account_book.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/core/prefix.h"
#include "platform/text/text_helpers.h"
#include "platform/text/unicode.h"

namespace platform::server {
namespace {

constexpr char kBookFile[] = "service-accounts";
// More services than a prefix ever installs; lines past it are not read.
constexpr std::size_t kMaxEntries = 4096;

std::string BookPath() {
    return PrefixFile(kBookFile);
}

} // namespace

std::u16string FoldServiceName(const std::u16string& name) {
    return FoldCase(name);
}

ServiceAccountBook::Stamp ServiceAccountBook::Stamp::Of(const struct stat& st) {
    return Stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim, st.st_mode, st.st_uid};
}

bool ServiceAccountBook::Stamp::operator==(const Stamp& other) const {
    const auto same = [](const timespec& a, const timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    return device == other.device && inode == other.inode && size == other.size &&
           same(modified, other.modified) && same(changed, other.changed) && mode == other.mode &&
           owner == other.owner;
}

std::optional<uid_t> ServiceAccountBook::Find(const std::u16string& name) const {
    const std::map<std::u16string, uid_t>& entries = Load();
    const auto found = entries.find(FoldServiceName(name));
    if (found == entries.end()) {
        return std::nullopt;
    }
    return found->second;
}

bool ServiceAccountBook::Note(const std::u16string& name, uid_t account) {
    std::map<std::u16string, uid_t> entries = Load();
    const auto [entry, added] = entries.try_emplace(FoldServiceName(name), account);
    if (!added && entry->second == account) {
        return true; // noted so already: the file stays as it is
    }
    entry->second = account;
    return Store(entries);
}

bool ServiceAccountBook::Forget(const std::u16string& name) {
    std::map<std::u16string, uid_t> entries = Load();
    if (entries.erase(FoldServiceName(name)) == 0) {
        return true;
    }
    return Store(entries);
}

// One line per service: the account's number, a tab, the folded name in UTF-8.
const std::map<std::u16string, uid_t>& ServiceAccountBook::Load() const {
    const std::string path = BookPath();
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        m_cached = false;
        m_entries.clear();
        return m_entries;
    }
    if (m_cached && m_stamp == Stamp::Of(st)) {
        return m_entries;
    }
    m_cached = false;
    m_entries.clear();
    std::map<std::u16string, uid_t>& entries = m_entries;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return entries;
    }
    const bool trusted = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    std::string text;
    if (trusted) {
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() < kMaxEntries * 300) {
            text.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line) && entries.size() < kMaxEntries) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0) {
            continue;
        }
        // Digits only, of a number that fits an account: a sign, blanks or a wider number would
        // read as another account (one past the widest as root).
        uid_t account = 0;
        const auto [stop, failure] = std::from_chars(line.data(), line.data() + tab, account);
        if (failure != std::errc() || stop != line.data() + tab) {
            continue;
        }
        entries[Utf8ToUtf16(line.substr(tab + 1))] = account;
    }
    // Kept with the stamp of the file it came from, trusted or not: a file that is replaced or
    // changes owner, rights or content has another stamp and is read again (only the server's own
    // account could write it in place within one tick of the file clock, keeping its size).
    m_stamp = Stamp::Of(st);
    m_cached = true;
    return entries;
}

// Written whole to a fresh file that replaces the old one, so a reader never sees half a book.
bool ServiceAccountBook::Store(const std::map<std::u16string, uid_t>& entries) {
    std::string text;
    for (const auto& [name, account] : entries) {
        text += std::to_string(account) + "\t" + Utf16ToUtf8(name) + "\n";
    }
    const std::string path = BookPath();
    const std::string fresh = path + ".new";
    ::unlink(fresh.c_str());
    const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return false;
    }
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const bool closed = ::close(fd) == 0;
    m_cached = false;
    if (!written || !closed || std::rename(fresh.c_str(), path.c_str()) != 0) {
        ::unlink(fresh.c_str());
        return false;
    }
    // Stamped after the rename, which changes the file's change time; read again next time when
    // that fails.
    if (struct stat st{}; ::lstat(path.c_str(), &st) == 0) {
        m_stamp = Stamp::Of(st);
        m_entries = entries;
        m_cached = true;
    }
    return true;
}

} // namespace platform::server
