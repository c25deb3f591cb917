// WaitForSingleObject and WaitForMultipleObjects: the deadline on the platform clock, the poll in slices, and
// taking the signalled objects.
#include "platform/kernel32/sync/waits.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/core/entry_guard.h"
#include "platform/core/handle_table.h"
#include "platform/core/wait_annotations.h"
#include "platform/kernel32/clock.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

constexpr std::int64_t kNsPerMs = 1000000;
// Longest single poll of a timed wait: a clock speed change made meanwhile (by this or another
// process of the prefix) is taken into account within this much real time.
constexpr std::int64_t kSliceNs = 50 * kNsPerMs;

class Deadline {
public:
    explicit Deadline(DWORD timeoutMs)
        : m_infinite(timeoutMs == INFINITE),
          m_endNs(m_infinite ? 0 : ClockNowNs() + static_cast<std::int64_t>(timeoutMs) * kNsPerMs) {}

    bool Passed() const { return !m_infinite && ClockNowNs() >= m_endNs; }

    // The real time to poll for next; -1 for no limit.
    std::int64_t NextSliceNs() const {
        if (m_infinite) {
            return -1;
        }
        return WaitSliceNs(m_endNs - ClockNowNs(), kSliceNs);
    }

private:
    bool m_infinite;
    std::int64_t m_endNs;
};

using Objects = std::vector<std::shared_ptr<KernelObject>>;

// -1 on a failed poll (last error set), else the number of ready descriptors.
int Poll(std::vector<pollfd>& fds, std::int64_t sliceNs) {
    timespec slice{static_cast<time_t>(sliceNs / 1000000000), static_cast<long>(sliceNs % 1000000000)};
    for (;;) {
        const int ready = ::ppoll(fds.data(), fds.size(), sliceNs < 0 ? nullptr : &slice, nullptr);
        if (ready >= 0) {
            for (const pollfd& fd : fds) {
                if ((fd.revents & (POLLERR | POLLNVAL)) != 0) {
                    SetLastError(ERROR_INVALID_HANDLE);
                    return -1;
                }
            }
            return ready;
        }
        if (errno != EINTR) {
            SetLastError(ERROR_INVALID_HANDLE);
            return -1;
        }
    }
}

bool LookUpAll(DWORD count, const HANDLE* handles, Objects* objects) {
    for (DWORD i = 0; i < count; ++i) {
        std::shared_ptr<KernelObject> object = HandleTable::Instance().Lookup(handles[i]);
        if (object == nullptr || object->WaitDescriptor() < 0) {
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
        objects->push_back(std::move(object));
    }
    return true;
}

bool HasDuplicates(DWORD count, const HANDLE* handles) {
    std::vector<HANDLE> sorted(handles, handles + count);
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
}

DWORD WaitAny(const Objects& objects, int inputFd, const Deadline& deadline) {
    // A first object known to be signalled answers at once, as the poll would have found it
    // (the lowest signalled object answers a wait for any).
    if (!objects.empty() && objects[0]->IsKnownSignalled() && objects[0]->CompleteWait()) {
        AnnounceWake(objects[0]->WaitDescriptor());
        return WAIT_OBJECT_0;
    }
    std::vector<pollfd> fds;
    for (const auto& object : objects) {
        fds.push_back(pollfd{object->WaitDescriptor(), POLLIN, 0});
    }
    if (inputFd >= 0) {
        fds.push_back(pollfd{inputFd, POLLIN, 0});
    }
    for (;;) {
        const int ready = Poll(fds, deadline.NextSliceNs());
        if (ready < 0) {
            return WAIT_FAILED;
        }
        for (std::size_t i = 0; ready > 0 && i < objects.size(); ++i) {
            if ((fds[i].revents & POLLIN) != 0 && objects[i]->CompleteWait()) {
                AnnounceWake(fds[i].fd);
                return WAIT_OBJECT_0 + static_cast<DWORD>(i);
            }
        }
        if (inputFd >= 0 && (fds.back().revents & POLLIN) != 0) {
            return WAIT_OBJECT_0 + static_cast<DWORD>(objects.size());
        }
        // Nothing ready, or another waiter took it first.
        if (deadline.Passed()) {
            return WAIT_TIMEOUT;
        }
    }
}

// Takes every object, or gives back what was taken and answers false.
bool TakeAll(const Objects& objects) {
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (!objects[i]->CompleteWait()) {
            while (i-- > 0) {
                objects[i]->UndoWait();
            }
            return false;
        }
    }
    return true;
}

DWORD WaitAll(const Objects& objects, const Deadline& deadline) {
    for (;;) {
        // Which objects are not signalled right now?
        std::vector<pollfd> all;
        for (const auto& object : objects) {
            all.push_back(pollfd{object->WaitDescriptor(), POLLIN, 0});
        }
        if (Poll(all, 0) < 0) {
            return WAIT_FAILED;
        }
        std::vector<pollfd> pending;
        std::copy_if(all.begin(), all.end(), std::back_inserter(pending),
                     [](const pollfd& fd) { return (fd.revents & POLLIN) == 0; });
        if (pending.empty() && TakeAll(objects)) {
            for (const pollfd& fd : all) {
                AnnounceWake(fd.fd);
            }
            return WAIT_OBJECT_0;
        }
        if (deadline.Passed()) {
            return WAIT_TIMEOUT;
        }
        // Sleep until one of the missing ones changes; then look at the whole set again.
        if (!pending.empty() && Poll(pending, deadline.NextSliceNs()) < 0) {
            return WAIT_FAILED;
        }
    }
}

} // namespace

DWORD WaitForHandles(DWORD count, const HANDLE* handles, bool waitAll, DWORD timeoutMs, int inputFd) {
    return GuardLastError(WAIT_FAILED, [&]() -> DWORD {
        if (count > MAXIMUM_WAIT_OBJECTS || (count > 0 && handles == nullptr) || (waitAll && inputFd >= 0) ||
            (waitAll && HasDuplicates(count, handles))) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return WAIT_FAILED;
        }
        Objects objects;
        if (!LookUpAll(count, handles, &objects)) {
            return WAIT_FAILED;
        }
        const Deadline deadline(timeoutMs);
        if (waitAll && count > 0) {
            return WaitAll(objects, deadline);
        }
        return WaitAny(objects, inputFd, deadline);
    });
}

} // namespace platform

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    return platform::WaitForHandles(1, &hHandle, false, dwMilliseconds, -1);
}

DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds) {
    if (nCount == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    return platform::WaitForHandles(nCount, lpHandles, bWaitAll != FALSE, dwMilliseconds, -1);
}
