// CreateDirectoryW, RemoveDirectoryW, GetFileAttributesW, DeleteFileW, CopyFileW and MoveFileExW over the
// prefix's host paths.
#include "platform/kernel32/file/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/core/entry_guard.h"
#include "platform/core/fail.h"
#include "platform/core/prefix.h"
#include "platform/core/win32_error.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

// "/a/b//" becomes "/a/b", while "/" stays as it is because the last remaining character is never
// removed.
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// The trailing slash has to go first: for "/a/b/" the last slash would otherwise give "/a/b", the
// path itself, instead of its parent "/a".
bool ParentFolderExists(const std::string& hostPath) {
    const std::string path = WithoutTrailingSlash(hostPath);
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return true; // relative to the current folder, which exists
    }
    // For "/a" the slash is at 0 and the substring would be empty, so the root is named outright.
    const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    struct stat st {};
    return ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FailWithErrno(int errnoValue, const std::string& hostPath) {
    return Fail(FileErrorFromErrno(errnoValue, hostPath));
}

// The host paths of a copy's or move's source and target; false with the last error set.
bool HostPathsOrError(LPCWSTR source, LPCWSTR target, std::string& hostSource, std::string& hostTarget) {
    // The source is converted first, so when both paths are bad the last error is the source's. An
    // empty host path is the sign of failure.
    hostSource = HostPathOrError(source);
    if (hostSource.empty()) {
        return false;
    }
    hostTarget = HostPathOrError(target);
    return !hostTarget.empty();
}

// Follows links, and leaves errno for the caller to read when it returns false.
bool StatPath(const std::string& hostPath, struct stat& st) {
    return ::stat(hostPath.c_str(), &st) == 0;
}

// rename() that never replaces: the kernel refuses atomically where the file system allows it.
int RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    // These two values say that the file system or the kernel lacks the no-replace rename. Any
    // other error, EEXIST included, is a real answer and goes back to the caller.
    if (errno != EINVAL && errno != ENOSYS) {
        return -1;
    }
    struct stat st {};
    // lstat does not follow links, so a dangling link at the target also counts as existing.
    // EEXIST is set by hand to give the caller the same error as the kernel's own refusal.
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from.c_str(), to.c_str());
}

} // namespace

// The errno value comes in as an argument because the parent check calls stat, which can overwrite
// errno. For a missing "/a/b/c" the answer is ERROR_PATH_NOT_FOUND if "/a/b" is missing or is no
// folder; otherwise the usual mapping of ENOENT applies.
DWORD FileErrorFromErrno(int errnoValue, const std::string& hostPath) {
    if (errnoValue == ENOENT && !ParentFolderExists(hostPath)) {
        return ERROR_PATH_NOT_FOUND;
    }
    return Win32ErrorFromErrno(errnoValue);
}

// An empty result always comes with the last error set, so callers return at once without setting
// their own.
std::string HostPathOrError(LPCWSTR windowsPath) {
    if (windowsPath == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return {};
    }
    std::string host = ToHostPath(windowsPath);
    if (host.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
    }
    return host;
}

} // namespace platform

BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/) {
    return platform::GuardLastError(FALSE, [&]() -> BOOL {
        const std::string host = platform::HostPathOrError(lpPathName);
        if (host.empty()) {
            return FALSE;
        }
        // The process's umask takes its bits away from 0777.
        if (::mkdir(host.c_str(), 0777) != 0) {
            return platform::FailWithErrno(errno, host);
        }
        return TRUE;
    });
}

BOOL RemoveDirectoryW(LPCWSTR lpPathName) {
    return platform::GuardLastError(FALSE, [&]() -> BOOL {
        const std::string host = platform::HostPathOrError(lpPathName);
        if (host.empty()) {
            return FALSE;
        }
        if (::rmdir(host.c_str()) == 0) {
            return TRUE;
        }
        // Saved now, since the stat below may change errno before it is reported.
        const int error = errno;
        struct stat st {};
        // rmdir gives ENOTDIR both when the path names a file and when a file stands in the middle
        // of it. Only in the first case does stat succeed, and that becomes ERROR_DIRECTORY. The
        // trailing slash is dropped because stat on "/a/file/" would itself fail with ENOTDIR.
        if (error == ENOTDIR && platform::StatPath(platform::WithoutTrailingSlash(host), st) &&
            !S_ISDIR(st.st_mode)) {
            return platform::Fail(ERROR_DIRECTORY);
        }
        return platform::FailWithErrno(error, host);
    });
}

DWORD GetFileAttributesW(LPCWSTR lpFileName) {
    return platform::GuardLastError(INVALID_FILE_ATTRIBUTES, [&]() -> DWORD {
        const std::string host = platform::HostPathOrError(lpFileName);
        if (host.empty()) {
            return INVALID_FILE_ATTRIBUTES;
        }
        struct stat st {};
        if (!platform::StatPath(host, st)) {
            platform::FailWithErrno(errno, host);
            return INVALID_FILE_ATTRIBUTES;
        }
        // Tested before the write bit, so a folder its owner cannot write still reports only the
        // directory attribute.
        if (S_ISDIR(st.st_mode)) {
            return FILE_ATTRIBUTE_DIRECTORY;
        }
        // Only the owner's write bit counts, whoever is asking: mode 0444 is read-only and 0644 is
        // normal.
        if ((st.st_mode & S_IWUSR) == 0) {
            return FILE_ATTRIBUTE_READONLY;
        }
        return FILE_ATTRIBUTE_NORMAL;
    });
}

BOOL DeleteFileW(LPCWSTR lpFileName) {
    return platform::GuardLastError(FALSE, [&]() -> BOOL {
        const std::string host = platform::HostPathOrError(lpFileName);
        if (host.empty()) {
            return FALSE;
        }
        // unlink removes the name itself, so a link goes and its target stays. It refuses folders.
        if (::unlink(host.c_str()) != 0) {
            return platform::FailWithErrno(errno, host);
        }
        return TRUE;
    });
}

BOOL CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists) {
    return platform::GuardLastError(FALSE, [&]() -> BOOL {
        std::string from;
        std::string to;
        if (!platform::HostPathsOrError(lpExistingFileName, lpNewFileName, from, to)) {
            return FALSE;
        }
        struct stat source {};
        if (!platform::StatPath(from, source)) {
            return platform::FailWithErrno(errno, from);
        }
        // Folders, devices and pipes are refused here, before copy_file could open them.
        if (!S_ISREG(source.st_mode)) {
            return platform::Fail(ERROR_ACCESS_DENIED);
        }
        struct stat target {};
        // A failed stat usually means that there is no target yet. Any other trouble is left for
        // copy_file to meet and report.
        if (platform::StatPath(to, target)) {
            if (bFailIfExists) {
                return platform::Fail(ERROR_FILE_EXISTS);
            }
            if (!S_ISREG(target.st_mode)) {
                return platform::Fail(ERROR_ACCESS_DENIED);
            }
        }
        std::error_code ec;
        // With none, copy_file itself refuses an existing target, which keeps bFailIfExists in
        // force after the check above.
        const auto options = bFailIfExists ? std::filesystem::copy_options::none
                                           : std::filesystem::copy_options::overwrite_existing;
        if (!std::filesystem::copy_file(from, to, options, ec)) {
            // A target that appeared since the check above counts as existing too.
            return ec.value() == EEXIST ? platform::Fail(ERROR_FILE_EXISTS)
                                        : platform::FailWithErrno(ec.value(), to);
        }
        return TRUE;
    });
}

BOOL MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName) {
    return MoveFileExW(lpExistingFileName, lpNewFileName, 0);
}

BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
    return platform::GuardLastError(FALSE, [&]() -> BOOL {
        // Flags that are not implemented fail the call instead of being silently ignored.
        if ((dwFlags & ~MOVEFILE_REPLACE_EXISTING) != 0) {
            return platform::Fail(ERROR_INVALID_PARAMETER);
        }
        std::string from;
        std::string to;
        if (!platform::HostPathsOrError(lpExistingFileName, lpNewFileName, from, to)) {
            return FALSE;
        }
        struct stat source {};
        // The move acts on a link and not on what it points to, so a dangling link can be moved
        // too. A trailing slash would make lstat follow the link.
        if (::lstat(platform::WithoutTrailingSlash(from).c_str(), &source) != 0) {
            return platform::FailWithErrno(errno, from);
        }
        const bool replace = (dwFlags & MOVEFILE_REPLACE_EXISTING) != 0;
        const int result = replace ? ::rename(from.c_str(), to.c_str()) : platform::RenameNoReplace(from, to);
        if (result != 0) {
            // The source was found above, so the error is mapped against the target: ENOENT with
            // the target's folder missing becomes ERROR_PATH_NOT_FOUND.
            return platform::FailWithErrno(errno, to);
        }
        return TRUE;
    });
}
