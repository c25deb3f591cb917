#include "platform/core/event_fd.h"

#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <mutex>
#include <new>

#include "platform/core/wait_annotations.h"
#include "platform/core/win32_error.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

// A driver makes and closes an event for every transfer it waits on: two system calls each time,
// which on some machines cost more than the transfer's own work. Closed descriptors of plain
// (not semaphore) events are kept drained, a few of them, and handed to the next new event.
constexpr std::size_t kMaxKeptDescriptors = 16;

struct KeptDescriptors {
    std::mutex mutex;
    int descriptors[kMaxKeptDescriptors] = {};
    std::size_t count = 0;
};

// Made in static storage and never destroyed: an event may be closed while the process exits,
// and neither keeping nor taking a descriptor may allocate (a close must not throw).
KeptDescriptors& Kept() {
    alignas(KeptDescriptors) static unsigned char storage[sizeof(KeptDescriptors)];
    static KeptDescriptors* const kept = [] {
        auto* made = new (storage) KeptDescriptors;
        // A child forked while another thread held the lock must not find it held.
        pthread_atfork([] { Kept().mutex.lock(); }, [] { Kept().mutex.unlock(); },
                       [] { Kept().mutex.unlock(); });
        return made;
    }();
    return *kept;
}

int TakeKeptDescriptor() {
    KeptDescriptors& kept = Kept();
    std::lock_guard<std::mutex> lock(kept.mutex);
    return kept.count > 0 ? kept.descriptors[--kept.count] : -1;
}

// Keeps the descriptor with its counter at zero, or closes it.
void KeepOrClose(int fd) {
    std::uint64_t value = 0;
    const bool drained =
        ::read(fd, &value, sizeof value) == static_cast<ssize_t>(sizeof value) || errno == EAGAIN;
    if (drained) {
        KeptDescriptors& kept = Kept();
        std::lock_guard<std::mutex> lock(kept.mutex);
        if (kept.count < kMaxKeptDescriptors) {
            kept.descriptors[kept.count++] = fd;
            return;
        }
    }
    ::close(fd);
}

} // namespace

EventFd::EventFd(std::uint64_t initial, bool semaphore) : m_bSemaphore(semaphore) {
    // eventfd takes an unsigned int; larger starting counts are added afterwards.
    const int flags = EFD_CLOEXEC | EFD_NONBLOCK | (semaphore ? EFD_SEMAPHORE : 0);
    m_fd = semaphore ? -1 : TakeKeptDescriptor();
    if (m_fd < 0) {
        m_fd = ::eventfd(0, flags);
    }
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
    if (m_fd < 0) {
        return;
    }
    // A semaphore's counter cannot be drained in one read.
    if (m_bSemaphore) {
        ::close(m_fd);
    } else {
        KeepOrClose(m_fd);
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
