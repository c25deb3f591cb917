// Reading and writing a whole document file, with the Windows error of the step that failed.
#include "platform/msxml6/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/core/unique_fd.h"
#include "platform/core/win32_error.h"

namespace platform::xml::detail {
namespace {

// Moves a whole file between disk and a string with POSIX calls and turns errno values into
// Windows error codes. Reading opens the path, inspects the opened descriptor and loops until the
// size found there is filled or the file ends; writing creates or empties the file and loops until
// the string is used up. Reading reports through an XmlParseError, whose text comes from a short
// table with a general fallback, and writing through its HRESULT alone.
std::u16string ReasonOf(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
        return u"The system cannot find the file specified.";
    case ERROR_PATH_NOT_FOUND:
        return u"The system cannot find the path specified.";
    case ERROR_ACCESS_DENIED:
        return u"Access is denied.";
    default:
        return u"The file could not be read.";
    }
}

// Starts from a fresh XmlParseError so that no field of an earlier failure survives, and returns
// false so that ReadWholeFile can fail in a single return statement.
bool Fail(XmlParseError& error, DWORD win32Error) {
    error = XmlParseError{};
    error.errorCode = HRESULT_FROM_WIN32(win32Error);
    error.reason = ReasonOf(win32Error);
    return false;
}

} // namespace

bool ReadWholeFile(const std::string& hostPath, std::string& bytes, XmlParseError& error) {
    if (hostPath.empty()) {
        return Fail(error, ERROR_PATH_NOT_FOUND);
    }
    UniqueFd file(::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) {
        return Fail(error, Win32ErrorFromErrno(errno));
    }
    // Asking the descriptor, not the path, keeps the checks and the reads on the same file even if
    // the path is replaced in between.
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0) {
        return Fail(error, Win32ErrorFromErrno(errno));
    }
    // POSIX lets a directory be opened read-only, so it must be turned away here; Windows answers
    // such an open with access denied.
    if (S_ISDIR(status.st_mode)) {
        return Fail(error, ERROR_ACCESS_DENIED);
    }
    if (!S_ISREG(status.st_mode) || static_cast<std::size_t>(status.st_size) > kMaxDocumentFileBytes) {
        error = XmlParseError{};
        error.errorCode = E_FAIL;
        error.reason = u"The file is too large to be loaded as a document.";
        return false;
    }
    bytes.assign(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t done = 0;
    // The size is known; a file that grows meanwhile is read up to that size.
    while (done < bytes.size()) {
        const ssize_t got = ::read(file.Get(), bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return Fail(error, Win32ErrorFromErrno(errno));
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    // If the file shrank, the loop ended early: with 100 bytes expected and 60 read, cutting to 60
    // removes the zero padding.
    bytes.resize(done);
    return true;
}

HRESULT WriteWholeFile(const std::string& hostPath, const std::string& bytes) {
    if (hostPath.empty()) {
        return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    }
    UniqueFd file(::open(hostPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (file.Get() < 0) {
        return HRESULT_FROM_WIN32(Win32ErrorFromErrno(errno));
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A write may take fewer bytes than offered, so the next round continues at done; an
        // interrupted call is simply repeated.
        const ssize_t written = ::write(file.Get(), bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return HRESULT_FROM_WIN32(ERROR_GEN_FAILURE);
        }
        done += static_cast<std::size_t>(written);
    }
    // Some file systems report a failed write only at close, so the result is checked here.
    if (!file.Close()) {
        return HRESULT_FROM_WIN32(ERROR_GEN_FAILURE);
    }
    return S_OK;
}

} // namespace platform::xml::detail
