// Events and semaphores. Each holding that may wait has an eventfd of its own, registered here as a
// waiter: the server keeps every waiter's descriptor readable exactly while the object is
// signalled, and decides alone which wait takes an auto-reset signal or a count.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/server/named_object.h"
#include "platform/winapi/types.h"

namespace platform::server {

class SyncObject : public NamedObject {
public:
    using NamedObject::NamedObject;

    void AddWaiter(int fd);
    void RemoveWaiter(int fd);

    virtual bool Signalled() const = 0;
    // A wait saw the signal: true when it takes it. A wait that does not is left with its
    // descriptor drained, so it goes on waiting instead of spinning.
    bool Take(int waiterFd);
    // Gives back what a Take took.
    virtual void GiveBack() = 0;

protected:
    // Takes the signal or a count; only called while signalled.
    virtual void Consume() = 0;
    // After every change of state: brings the waiters' descriptors in line with it.
    void Changed(bool wasSignalled);

private:
    std::vector<int> m_waiters;
};

class EventObject final : public SyncObject {
public:
    EventObject(bool manualReset, bool initialState, std::vector<AccessEntry> accessList,
                std::uint32_t ownerUid)
        : SyncObject(protocol::ObjectKind::Event, std::move(accessList), ownerUid),
          m_manualReset(manualReset), m_signalled(initialState) {}

    bool ManualReset() const { return m_manualReset; }
    bool Signalled() const override { return m_signalled; }
    void Set();
    void Reset();
    void GiveBack() override { Set(); }

private:
    void Consume() override;

    const bool m_manualReset;
    bool m_signalled;
};

class SemaphoreObject final : public SyncObject {
public:
    SemaphoreObject(LONG initialCount, LONG maximumCount, std::vector<AccessEntry> accessList,
                    std::uint32_t ownerUid)
        : SyncObject(protocol::ObjectKind::Semaphore, std::move(accessList), ownerUid), m_count(initialCount),
          m_maximum(maximumCount) {}

    bool Signalled() const override { return m_count > 0; }
    // ERROR_SUCCESS with the count before, ERROR_INVALID_PARAMETER for a count below 1,
    // ERROR_TOO_MANY_POSTS when it would pass the maximum (nothing is added).
    DWORD Release(LONG count, LONG* previous);
    void GiveBack() override;

private:
    void Consume() override;

    LONG m_count;
    const LONG m_maximum;
};

} // namespace platform::server
