// EventFd: the eventfd made or taken from the few kept drained, added to and taken from, and kept or closed
// at the end.
#include "platform/core/event_fd.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

#include "platform/core/wait_annotations.h"
#include "platform/core/win32_error.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

// A driver makes and closes an event for every transfer it waits on: two system calls each time,
// which on some machines cost more than the transfer's own work. Closed descriptors of plain
// (not semaphore) events are kept drained, a few of them, and handed to the next new event.
constexpr std::size_t kMaxKeptDescriptors = 16;

// Each slot holds a kept descriptor plus one, or 0 when empty. Without a lock: a close may run
// while a lock elsewhere is held, and a fork's handlers would otherwise take the two in the other
// order; zero-initialised static storage also means nothing is ever made or destroyed.
std::atomic<int> g_keptSlots[kMaxKeptDescriptors];

int TakeKeptDescriptor() {
    for (std::atomic<int>& slot : g_keptSlots) {
        if (slot.load(std::memory_order_relaxed) != 0) {
            const int kept = slot.exchange(0, std::memory_order_acquire);
            if (kept != 0) {
                return kept - 1;
            }
        }
    }
    return -1;
}

// Keeps the descriptor, its counter at zero when drained, or closes it.
void KeepOrClose(int fd, bool drained) {
    if (drained) {
        for (std::atomic<int>& slot : g_keptSlots) {
            int empty = 0;
            if (slot.compare_exchange_strong(empty, fd + 1, std::memory_order_release,
                                             std::memory_order_relaxed)) {
                return;
            }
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
        // Take fails with EAGAIN when the counter was zero already.
        const bool drained = Take() || errno == EAGAIN;
        KeepOrClose(m_fd, drained);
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
