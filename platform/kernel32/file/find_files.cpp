// The file search object: one folder's matching entries read and sorted at FindFirstFileW, handed out by
// FindNextFileW.
#include "platform/kernel32/file/find_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/entry_guard.h"
#include "platform/core/handle_table.h"
#include "platform/core/kernel_object.h"
#include "platform/core/prefix.h"
#include "platform/kernel32/file/files.h"
#include "platform/text/unicode.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

// A search keeps at most this many matches; a folder that holds more is listed in part.
constexpr std::size_t kMaxMatches = 100000;

// Seconds between 1601-01-01 (FILETIME's epoch) and 1970-01-01.
constexpr std::uint64_t kEpochDifference = 11644473600ULL;

// Holds a finished snapshot: files created or removed after FindFirstFileW do not change what the
// search hands out.
class FindSearch : public KernelObject {
public:
    explicit FindSearch(std::vector<WIN32_FIND_DATAW> entries) : m_entries(std::move(entries)) {}

    bool Next(WIN32_FIND_DATAW& data) {
        // Threads sharing one handle each take a different entry, since the read and the advance
        // happen under one lock.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_next >= m_entries.size()) {
            return false;
        }
        data = m_entries[m_next++];
        return true;
    }

private:
    std::mutex m_mutex;
    std::vector<WIN32_FIND_DATAW> m_entries;
    // Index of the next entry to hand out. It only grows, and once it equals the number of entries
    // the search stays exhausted.
    std::size_t m_next = 0;
};

FILETIME ToFileTime(const timespec& time) {
    // FILETIME counts units of 100 ns, 10000000 to the second. 1970-01-01 plus 250 ns gives
    // 116444736000000000 + 2. A time before 1970 has a negative tv_sec, which wraps when cast and
    // wraps back in the addition, so -1 yields 11644473599 seconds.
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(time.tv_sec) + kEpochDifference) * 10000000ULL + time.tv_nsec / 100;
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

bool FillEntry(const std::string& folder, const std::u16string& name, WIN32_FIND_DATAW& data) {
    // cFileName holds MAX_PATH units with the terminator, so a name of exactly MAX_PATH units is
    // already too long and is left out of the listing.
    if (name.size() >= MAX_PATH) {
        return false;
    }
    struct stat st {};
    if (::stat((folder + "/" + Utf16ToUtf8(name)).c_str(), &st) != 0) {
        return false; // a dangling link or an entry removed meanwhile
    }
    // Zeroing everything also supplies the terminator of cFileName, which the copy below does not
    // write, and leaves a folder's size at 0.
    data = WIN32_FIND_DATAW{};
    if (S_ISDIR(st.st_mode)) {
        data.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
    } else {
        data.dwFileAttributes = (st.st_mode & S_IWUSR) == 0 ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
        const auto size = static_cast<std::uint64_t>(st.st_size);
        // A file of 5 GiB, 0x140000000 bytes, gives high 1 and low 0x40000000.
        data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
        data.nFileSizeLow = static_cast<DWORD>(size);
    }
    data.ftCreationTime = ToFileTime(st.st_ctim);
    data.ftLastAccessTime = ToFileTime(st.st_atim);
    data.ftLastWriteTime = ToFileTime(st.st_mtim);
    name.copy(data.cFileName, name.size());
    return true;
}

// The matching entries of one host folder, sorted; false with the error when the folder cannot
// be read.
bool ListMatches(const std::string& folder, std::u16string_view pattern,
                 std::vector<WIN32_FIND_DATAW>& matches) {
    // Closed on every path, also when a name cannot be converted for want of memory.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()),
                                                  ::closedir);
    if (dir == nullptr) {
        // ENOENT from opendir means that the searched folder itself is missing. FileErrorFromErrno
        // looks at the parent and would report a missing file if that exists, so this case is
        // decided here.
        SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : FileErrorFromErrno(errno, folder));
        return false;
    }
    while (dirent* entry = ::readdir(dir.get())) {
        const std::u16string name = Utf8ToUtf16(entry->d_name);
        WIN32_FIND_DATAW data;
        // The pattern is tried first, which spares a stat for names that do not match. readdir
        // also yields "." and "..", and they are matched like any other name.
        if (MatchesWildcard(name, pattern) && FillEntry(folder, name, data)) {
            matches.push_back(data);
            // The limit applies before sorting, so a larger folder keeps the first matches in
            // readdir's order, not the first by name.
            if (matches.size() >= kMaxMatches) {
                break;
            }
        }
    }
    std::sort(matches.begin(), matches.end(), [](const WIN32_FIND_DATAW& a, const WIN32_FIND_DATAW& b) {
        return CompareNoCase(a.cFileName, b.cFileName) < 0;
    });
    return true;
}

} // namespace

bool MatchesWildcard(std::u16string_view name, std::u16string_view pattern) {
    // Greedy matching that returns to the last "*" on a mismatch: linear in practice, and never
    // recursive, whatever the pattern.
    std::size_t n = 0;
    std::size_t p = 0;
    std::size_t starPattern = std::u16string_view::npos;
    std::size_t starName = 0;
    while (n < name.size()) {
        // Tested before the literal comparison, or a "*" in the pattern could be used up as an
        // ordinary character by a "*" in the name.
        if (p < pattern.size() && pattern[p] == u'*') {
            // The star starts out matching nothing; both positions are kept so that a later
            // mismatch can come back and lengthen its run.
            starPattern = p++;
            starName = n;
        } else if (p < pattern.size() && (pattern[p] == u'?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
            ++n;
            ++p;
        } else if (starPattern != std::u16string_view::npos) {
            // The last star takes one more character and matching resumes just after it. For
            // "abcbd" against "a*bd", the "b" at 1 matches but "c" is not "d"; the star then grows
            // over "b" and "c", and "bd" matches at 3.
            p = starPattern + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // The name is used up, and stars left over can stand for nothing: "a" matches "a**" but not
    // "a?".
    while (p < pattern.size() && pattern[p] == u'*') {
        ++p;
    }
    return p == pattern.size();
}

} // namespace platform

HANDLE FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
    return platform::GuardLastError(INVALID_HANDLE_VALUE, [&]() -> HANDLE {
        if (lpFileName == nullptr || lpFindFileData == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        const std::u16string_view path(lpFileName);
        // Either separator ends the folder part. "C:\logs\*.txt" splits at 7 into the folder
        // "C:\logs\" and the pattern "*.txt".
        const std::size_t slash = path.find_last_of(u"\\/");
        const std::u16string_view pattern =
            slash == std::u16string_view::npos ? path : path.substr(slash + 1);
        // A path that ends in a separator names a folder but nothing to look for in it.
        if (pattern.empty()) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        std::string folder;
        if (slash != std::u16string_view::npos) {
            // The separator stays on the folder part, so "C:\*" searches "C:\" and not the bare
            // "C:".
            folder = platform::ToHostPath(path.substr(0, slash + 1));
            if (folder.empty()) {
                SetLastError(ERROR_PATH_NOT_FOUND);
                return INVALID_HANDLE_VALUE;
            }
        }

        std::vector<WIN32_FIND_DATAW> matches;
        if (!platform::ListMatches(folder, pattern, matches)) {
            return INVALID_HANDLE_VALUE;
        }
        if (matches.empty()) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        auto search = std::make_shared<platform::FindSearch>(std::move(matches));
        // Uses up the first entry, so FindNextFileW goes on with the second. The result needs no
        // check because matches was not empty.
        search->Next(*lpFindFileData);
        HANDLE handle = platform::HandleTable::Instance().Insert(search);
        if (handle == nullptr) {
            return INVALID_HANDLE_VALUE;
        }
        SetLastError(ERROR_SUCCESS);
        return handle;
    });
}

BOOL FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) {
    if (lpFindFileData == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto search = platform::HandleTable::Instance().LookupAs<platform::FindSearch>(hFindFile);
    if (search == nullptr) {
        return FALSE;
    }
    // At the end the caller's structure keeps its old content, and the handle stays open until
    // FindClose.
    if (!search->Next(*lpFindFileData)) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    return TRUE;
}

BOOL FindClose(HANDLE hFindFile) {
    // Close is not told which kind of object it gets, so this lookup keeps FindClose from closing
    // a handle that is not a search.
    if (platform::HandleTable::Instance().LookupAs<platform::FindSearch>(hFindFile) == nullptr) {
        return FALSE;
    }
    return platform::HandleTable::Instance().Close(hFindFile) ? TRUE : FALSE;
}
