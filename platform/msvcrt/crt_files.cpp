// _wfopen_s and fputws over a host stream whose cookie turns "\n" into "\r\n" in text mode.
#include "platform/msvcrt/crt_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cwchar>
#include <new>
#include <string>
#include <string_view>

#include "platform/core/entry_guard.h"
#include "platform/core/prefix.h"
#include "platform/kernel32/codepage.h"

namespace platform {
namespace {

// Opens a host descriptor for a Windows-style path and wraps it with fopencookie in a FILE, so
// that the C library does the buffering and calls back here to read, write, seek and close. The
// mode string is parsed once into open flags, a stream mode and a text flag, and the flag travels
// in the cookie to the write callback. fputws only converts wide text to bytes; line ends are
// changed later, when the stream hands its buffer to CookieWrite. From a successful open on,
// fclose releases both descriptor and cookie.
struct OpenMode {
    int flags;
    const char* streamMode;
    bool text;
};

bool ParseMode(std::u16string_view mode, OpenMode& parsed) {
    if (mode.empty()) {
        return false;
    }
    // A '+' counts only in second place: "a+b" is accepted, while "ab+" leaves "b+" as the rest
    // and is refused.
    const bool update = mode.size() > 1 && mode[1] == u'+';
    const std::u16string_view rest = mode.substr(update ? 2 : 1);
    if (rest.size() > 1 || (rest.size() == 1 && rest[0] != u't' && rest[0] != u'b')) {
        return false;
    }
    // Text is the default, so both an empty rest and "t" give true.
    const bool text = rest != u"b";
    switch (mode[0]) {
    case u'r':
        parsed = {update ? O_RDWR : O_RDONLY, update ? "r+" : "r", text};
        return true;
    case u'w':
        parsed = {(update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC, update ? "w+" : "w", text};
        return true;
    case u'a':
        parsed = {(update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND, update ? "a+" : "a", text};
        return true;
    default:
        return false;
    }
}

// Allocated by _wfopen_s and owned by the stream, which frees it through CookieClose.
struct StreamCookie {
    int fd;
    bool text;
};

// write may take only part of the data, so the loop goes on from where it stopped until all is
// written.
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        // A signal arrived before anything was written, so the same data is tried again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero is treated as failure too, since retrying without progress could loop for ever.
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

ssize_t CookieRead(void* cookie, char* buffer, std::size_t size) {
    return ::read(static_cast<StreamCookie*>(cookie)->fd, buffer, size);
}

// Called from inside the C library (a flush, a close): nothing may be raised through it.
ssize_t CookieWrite(void* cookie, const char* buffer, std::size_t size) noexcept {
    const auto* stream = static_cast<StreamCookie*>(cookie);
    if (!stream->text) {
        return WriteAll(stream->fd, buffer, size) ? static_cast<ssize_t>(size) : -1;
    }
    return GuardAnswer(ssize_t{-1}, ssize_t{-1}, [&]() -> ssize_t {
        std::string translated;
        // Leaves room for one line end in eight characters; more of them only make the string
        // grow.
        translated.reserve(size + size / 8);
        for (std::size_t i = 0; i < size; ++i) {
            if (buffer[i] == '\n') {
                translated += '\r';
            }
            translated += buffer[i];
        }
        // Reports the caller's size, not the translated one: "a\n" writes 3 bytes but returns 2,
        // because the C library counts what it handed over.
        return WriteAll(stream->fd, translated.data(), translated.size()) ? static_cast<ssize_t>(size) : -1;
    });
}

int CookieSeek(void* cookie, off64_t* offset, int whence) {
    const off64_t position = ::lseek64(static_cast<StreamCookie*>(cookie)->fd, *offset, whence);
    if (position < 0) {
        return -1;
    }
    *offset = position;
    // fopencookie expects the new position in *offset and 0 as the result, unlike lseek, which
    // returns the position.
    return 0;
}

int CookieClose(void* cookie) {
    auto* stream = static_cast<StreamCookie*>(cookie);
    const int result = ::close(stream->fd);
    delete stream;
    return result;
}

} // namespace
} // namespace platform

errno_t _wfopen_s(FILE** pFile, const WCHAR* filename, const WCHAR* mode) {
    return platform::GuardAnswer(ENOMEM, EINVAL, [&]() -> errno_t {
        // Checked before *pFile is cleared; from then on every failure leaves the caller with a
        // null stream.
        if (pFile == nullptr) {
            return EINVAL;
        }
        *pFile = nullptr;
        platform::OpenMode parsed{};
        if (filename == nullptr || mode == nullptr || !platform::ParseMode(mode, parsed)) {
            return EINVAL;
        }
        const std::string host = platform::ToHostPath(filename);
        if (host.empty()) {
            return ENOENT;
        }
        // The descriptor is not inherited by executed programs, and the umask narrows 0666 for a
        // new file.
        const int fd = ::open(host.c_str(), parsed.flags | O_CLOEXEC, 0666);
        if (fd < 0) {
            return errno;
        }
        auto* cookie = new (std::nothrow) platform::StreamCookie{fd, parsed.text};
        if (cookie == nullptr) {
            ::close(fd);
            return ENOMEM;
        }
        const cookie_io_functions_t functions{&platform::CookieRead, &platform::CookieWrite,
                                              &platform::CookieSeek, &platform::CookieClose};
        FILE* stream = ::fopencookie(cookie, parsed.streamMode, functions);
        if (stream == nullptr) {
            // errno is saved first because closing the descriptor may change it. CookieClose frees
            // both descriptor and cookie, which no stream owns yet.
            const int error = errno;
            platform::CookieClose(cookie);
            return error != 0 ? error : ENOMEM;
        }
        *pFile = stream;
        return 0;
    });
}

int fputws(const WCHAR* str, FILE* stream) {
    return platform::GuardAnswer(WEOF, WEOF, [&]() -> int {
        if (str == nullptr || stream == nullptr) {
            return WEOF;
        }
        const std::string text = platform::WideToCodePage(str);
        // Success means the bytes reached the stream's buffer; a disk error may show only at a
        // flush or fclose. An empty string writes nothing and returns 0.
        return std::fwrite(text.data(), 1, text.size(), stream) == text.size() ? 0 : WEOF;
    });
}
