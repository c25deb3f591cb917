#include "platform/core/event_fd.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

#include "platform/core/wait_annotations.h"
#include "platform/core/win32_error.h"
#include "platform/winapi/errors.h"

namespace platform {

EventFd::EventFd(std::uint64_t initial, bool semaphore) {
    // eventfd takes an unsigned int; larger starting counts are added afterwards.
    const int flags = EFD_CLOEXEC | EFD_NONBLOCK | (semaphore ? EFD_SEMAPHORE : 0);
    m_fd = ::eventfd(0, flags);
    if (m_fd < 0) {
        m_creationError = Win32ErrorFromErrno(errno);
        return;
    }
    if (initial > 0 && !Add(initial)) {
        m_creationError = Win32ErrorFromErrno(errno);
        ::close(m_fd);
        m_fd = -1;
    }
}

EventFd::~EventFd() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool EventFd::Add(std::uint64_t amount) {
    AnnounceSignal(m_fd);
    for (;;) {
        if (::write(m_fd, &amount, sizeof amount) == static_cast<ssize_t>(sizeof amount)) {
            return true;
        }
        if (errno != EINTR) {
            return false;
        }
    }
}

bool EventFd::Take() {
    std::uint64_t value = 0;
    for (;;) {
        if (::read(m_fd, &value, sizeof value) == static_cast<ssize_t>(sizeof value)) {
            return true;
        }
        if (errno != EINTR) {
            return false; // EAGAIN: the counter was zero
        }
    }
}

} // namespace platform
