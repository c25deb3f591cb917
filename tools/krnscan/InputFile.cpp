// ReadInputFile: the kind and size checked by the name, again on what was opened without waiting, and the
// bytes read to one past the limit, which tells a file that grew.
#include "tools/krnscan/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tools/krnscan/PrintableText.h"

namespace krnscan {
namespace {

constexpr std::size_t kMebibyte = 1024 * 1024;
// One read's share of the file.
constexpr std::size_t kReadBlock = 64 * 1024;

// What the file is when it is not a regular one; empty for a regular file.
const char* NotAFile(mode_t mode) {
    if (S_ISREG(mode)) {
        return "";
    }
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "no regular file";
}

std::string LimitText(std::size_t limit) {
    std::string text = std::to_string(limit) + " bytes";
    if (limit % kMebibyte == 0) {
        text += " (" + std::to_string(limit / kMebibyte) + " MiB)";
    }
    return text;
}

// The file's kind and size checked: false with the reason.
bool Checked(const struct stat& status, const std::string& named, std::size_t limit, std::string* error) {
    if (const char* kind = NotAFile(status.st_mode); *kind != '\0') {
        *error = named + " is " + kind + ", not a file";
        return false;
    }
    if (static_cast<unsigned long long>(status.st_size) > limit) {
        *error = named + " is too large: " + std::to_string(status.st_size) + " bytes, more than the " +
                 LimitText(limit) + " it may hold";
        return false;
    }
    return true;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

bool ReadInputFile(const std::string& path, const std::string& what, std::size_t limit, std::string* bytes,
                   std::string* error) {
    const std::string named = what + " " + Printable(path);
    const auto failed = [&](int code) {
        *error = "cannot read " + named + ": " + std::strerror(code);
        return false;
    };
    // The kind first, by the name alone: opening a device can already do something.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return failed(errno);
    }
    if (!Checked(status, named, limit, error)) {
        return false;
    }
    // Without waiting, should the name have become a FIFO since; the kind again of what was opened.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.Get() < 0) {
        return failed(errno);
    }
    if (::fstat(file.Get(), &status) != 0) {
        return failed(errno);
    }
    if (!Checked(status, named, limit, error)) {
        return false;
    }
    // One byte past the limit tells a file that grew after its size was read.
    bytes->clear();
    while (bytes->size() <= limit) {
        const std::size_t start = bytes->size();
        const std::size_t wanted = std::min(kReadBlock, limit + 1 - start);
        bytes->resize(start + wanted);
        const ssize_t got = ::read(file.Get(), bytes->data() + start, wanted);
        if (got < 0 && errno == EINTR) {
            bytes->resize(start);
            continue;
        }
        if (got < 0) {
            return failed(errno);
        }
        bytes->resize(start + static_cast<std::size_t>(got));
        if (got == 0) {
            return true;
        }
    }
    *error = named + " is too large: more than the " + LimitText(limit) + " it may hold";
    return false;
}

} // namespace krnscan
