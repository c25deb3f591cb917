// Reading an INI file in its encoding, and replacing it through a temporary file and a rename, its
// permissions kept.
#include "platform/kernel32/profile_file.h"
#include "platform/core/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/kernel32/codepage.h"
#include "platform/kernel32/file/files.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

// Only the little-endian mark FF FE counts. A file shorter than two bytes, or one that starts FE
// FF, takes the code-page path in ReadProfileFile.
bool HasUtf16Mark(const std::string& bytes) {
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xFE;
}

std::u16string DecodeUtf16(const std::string& bytes) {
    std::u16string text;
    text.reserve(bytes.size() / 2);
    // Starts behind the two mark bytes. The bound needs a whole pair, so an odd last byte is
    // dropped: FF FE 41 00 42 gives the single character 0x0041.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        // The casts to unsigned char keep a byte of 0x80 or more from being sign-extended into the
        // other half of the unit.
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      (static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return text;
}

std::string EncodeUtf16(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    bytes.reserve(2 + text.size() * 2);
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// Appends to bytes until end of file. On false, errno holds the reason, which the caller turns
// into a Win32 error.
bool ReadAll(int fd, std::string& bytes, std::size_t limit) {
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        // Checked before the append, so bytes never grows past limit; a file of exactly limit
        // bytes is still accepted.
        if (bytes.size() + static_cast<std::size_t>(n) > limit) {
            errno = EFBIG;
            return false;
        }
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    // One write may take fewer bytes than asked, so the loop goes on from done until all are out.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The process id keeps processes apart and the atomic counter keeps the threads of one process
// apart. Extending hostPath keeps the file in the same folder, as rename works only within one
// file system.
std::string TemporaryNameFor(const std::string& hostPath) {
    static std::atomic<unsigned> counter{0};
    return hostPath + ".krn-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
}

} // namespace

DWORD ReadProfileFile(const std::string& hostPath, ProfileFileText& file) {
    UniqueFd fd(::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) {
        return FileErrorFromErrno(errno, hostPath);
    }
    std::string bytes;
    if (!ReadAll(fd.Get(), bytes, kMaxProfileFileBytes)) {
        return FileErrorFromErrno(errno, hostPath);
    }
    // The caller passes this flag back to ReplaceProfileFile, which then writes the same encoding.
    file.utf16 = HasUtf16Mark(bytes);
    file.text = file.utf16 ? DecodeUtf16(bytes) : CodePageToWide(bytes);
    return ERROR_SUCCESS;
}

DWORD ReplaceProfileFile(const std::string& hostPath, const ProfileFileText& file) {
    const std::string bytes = file.utf16 ? EncodeUtf16(file.text) : WideToCodePage(file.text);
    // The limit applies to the encoded bytes and is checked before a file is created, so a refusal
    // leaves the disk untouched.
    if (bytes.size() > kMaxProfileFileBytes) {
        return ERROR_FILE_TOO_LARGE;
    }
    const std::string temporary = TemporaryNameFor(hostPath);
    UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.Get() < 0) {
        return FileErrorFromErrno(errno, hostPath);
    }
    struct stat existing {};
    // When hostPath does not exist, the new file keeps the mode from open, 0666 less the umask.
    // Otherwise fchmod sets the old mode exactly, which the umask would have cut.
    if (::stat(hostPath.c_str(), &existing) == 0) {
        ::fchmod(fd.Get(), existing.st_mode & 07777);
    }
    // No fsync: the rename keeps readers from ever seeing half a file, and a profile write is
    // no promise of durability (Windows' own calls leave it to the system's cache too). Flushing
    // every write to the disk cost each caller a disk's round trip per key.
    const bool written = WriteAll(fd.Get(), bytes);
    // Saved now because the close below may overwrite errno.
    const int writeError = errno;
    // The close stands first so that it runs even after a failed write. Release gives up
    // ownership, which keeps UniqueFd from closing the descriptor a second time.
    if (::close(fd.Release()) != 0 || !written) {
        ::unlink(temporary.c_str());
        return FileErrorFromErrno(written ? errno : writeError, hostPath);
    }
    if (::rename(temporary.c_str(), hostPath.c_str()) != 0) {
        // Saved before unlink, which may change errno.
        const int renameError = errno;
        ::unlink(temporary.c_str());
        return FileErrorFromErrno(renameError, hostPath);
    }
    return ERROR_SUCCESS;
}

} // namespace platform
