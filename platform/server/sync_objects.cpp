// SyncObject: the waiters' eventfds kept readable while the object is signalled, and taking a signal.
#include "platform/server/sync_objects.h"

#include <unistd.h>

#include <algorithm>

#include "platform/winapi/errors.h"

namespace platform::server {
namespace {

void Wake(int fd) {
    const std::uint64_t one = 1;
    // Fails only when the holder has filled its own counter: it then fools only itself.
    if (::write(fd, &one, sizeof one) < 0) {
    }
}

void Drain(int fd) {
    std::uint64_t value = 0;
    if (::read(fd, &value, sizeof value) < 0) {
        // EAGAIN: it was not readable.
    }
}

} // namespace

// Changed() writes only when the state flips, so a waiter that joins an already signalled object
// must be woken here or it would sleep through the signal.
void SyncObject::AddWaiter(int fd) {
    m_waiters.push_back(fd);
    if (Signalled()) {
        Wake(fd);
    }
}

void SyncObject::RemoveWaiter(int fd) {
    m_waiters.erase(std::remove(m_waiters.begin(), m_waiters.end(), fd), m_waiters.end());
}

bool SyncObject::Take(int waiterFd) {
    if (!Signalled()) {
        // A negative waiterFd means there is no descriptor to drain.
        if (waiterFd >= 0) {
            Drain(waiterFd);
        }
        return false;
    }
    Consume();
    // True because the check above found the object signalled. A semaphore going from 2 to 1 stays
    // signalled and no descriptor is touched; going from 1 to 0 drains every waiter.
    Changed(true);
    return true;
}

// Callers read the old state before they alter it; equal states return early, so a second Set()
// adds nothing to the eventfds.
void SyncObject::Changed(bool wasSignalled) {
    const bool signalled = Signalled();
    if (signalled == wasSignalled) {
        return;
    }
    for (int fd : m_waiters) {
        if (signalled) {
            Wake(fd);
        } else {
            Drain(fd);
        }
    }
}

void EventObject::Set() {
    const bool was = m_signalled;
    m_signalled = true;
    Changed(was);
}

void EventObject::Reset() {
    const bool was = m_signalled;
    m_signalled = false;
    Changed(was);
}

void EventObject::Consume() {
    if (!m_manualReset) {
        m_signalled = false;
    }
}

DWORD SemaphoreObject::Release(LONG count, LONG* previous) {
    if (count <= 0) {
        return ERROR_INVALID_PARAMETER;
    }
    // Subtracting avoids the overflow that m_count + count could cause. With maximum 5 and count
    // 3, releasing 2 passes and 3 is refused.
    if (count > m_maximum - m_count) {
        return ERROR_TOO_MANY_POSTS;
    }
    const bool was = Signalled();
    *previous = m_count;
    m_count += count;
    Changed(was);
    return ERROR_SUCCESS;
}

void SemaphoreObject::GiveBack() {
    // Releases made since the Take may have refilled the semaphore; the returned count is then
    // dropped.
    if (m_count < m_maximum) {
        const bool was = Signalled();
        ++m_count;
        Changed(was);
    }
}

void SemaphoreObject::Consume() {
    --m_count;
}

} // namespace platform::server
