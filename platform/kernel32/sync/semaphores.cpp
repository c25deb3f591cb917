// The unnamed semaphore over an eventfd, and CreateSemaphoreW and ReleaseSemaphore.
#include "platform/kernel32/sync/semaphores.h"

#include <memory>
#include <mutex>

#include "platform/core/entry_guard.h"
#include "platform/core/event_fd.h"
#include "platform/core/handle_table.h"
#include "platform/kernel32/sync/named_objects.h"
#include "platform/text/unicode.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

// The eventfd counter is the semaphore's count; m_count mirrors it under the lock so that the
// maximum is checked and the previous count reported without a race.
class LocalSemaphore final : public Semaphore {
public:
    // Relies on CreateSemaphoreW having checked the range: a negative initialCount would turn into
    // a huge counter in the unsigned cast.
    LocalSemaphore(LONG initialCount, LONG maximumCount)
        : m_fd(static_cast<std::uint64_t>(initialCount), true), m_count(initialCount),
          m_maximum(maximumCount) {}

    const EventFd& Fd() const { return m_fd; }
    int WaitDescriptor() const override { return m_fd.Descriptor(); }

    bool Release(LONG count, LONG* previous) override {
        if (count <= 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        // Written as a subtraction because m_count + count could overflow LONG, while m_maximum -
        // m_count cannot. With a maximum of 10 and a count of 8, releasing 2 passes and releasing
        // 3 is refused whole, not cut to 2.
        if (count > m_maximum - m_count) {
            SetLastError(ERROR_TOO_MANY_POSTS);
            return false;
        }
        // The counter is raised before m_count, so a failed Add leaves the count and the caller's
        // previous as they were.
        if (!m_fd.Add(static_cast<std::uint64_t>(count))) {
            SetLastError(ERROR_GEN_FAILURE);
            return false;
        }
        if (previous != nullptr) {
            *previous = m_count;
        }
        m_count += count;
        return true;
    }

    // Takes one count for one waiter. The lock makes the zero check, the Take and the decrement a
    // single step, so with a count of 1 and two woken waiters only one gets true.
    bool CompleteWait() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_count == 0 || !m_fd.Take()) {
            return false; // another waiter took the last count
        }
        --m_count;
        return true;
    }

    // Returns the count that CompleteWait took. Going through Release raises the eventfd and
    // m_count together, so another waiter can have it.
    void UndoWait() override { Release(1, nullptr); }

private:
    std::mutex m_mutex;
    EventFd m_fd;
    // Stays between 0 and m_maximum; read and changed under m_mutex.
    LONG m_count;
    const LONG m_maximum;
};

} // namespace
} // namespace platform

HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES lpSemaphoreAttributes, LONG lInitialCount, LONG lMaximumCount,
                        LPCWSTR lpName) {
    return platform::GuardLastError(nullptr, [&]() -> HANDLE {
        // Checked ahead of the name, so named and unnamed semaphores obey the same rule. Initial 0
        // with maximum 1 is valid and starts out with nothing to take; initial 2 with maximum 1 is
        // refused.
        if (lMaximumCount <= 0 || lInitialCount < 0 || lInitialCount > lMaximumCount) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        if (lpName != nullptr && *lpName != 0) {
            return platform::CreateNamedSemaphore(std::u16string_view(lpName, platform::WideLength(lpName)),
                                                  lpSemaphoreAttributes, lInitialCount, lMaximumCount);
        }
        auto semaphore = std::make_shared<platform::LocalSemaphore>(lInitialCount, lMaximumCount);
        // The eventfd is made in the constructor, so its failure is picked up here, before a
        // handle is given out.
        if (!semaphore->Fd().IsValid()) {
            SetLastError(semaphore->Fd().CreationError());
            return nullptr;
        }
        HANDLE handle = platform::HandleTable::Instance().Insert(std::move(semaphore));
        if (handle != nullptr) {
            // Clears any older error, so a caller that tests for ERROR_ALREADY_EXISTS after
            // success is not misled.
            SetLastError(ERROR_SUCCESS);
        }
        return handle;
    });
}

BOOL ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount) {
    return platform::GuardLastError(FALSE, [&]() -> BOOL {
        // Finds local and named semaphores alike through the shared interface. A failed lookup
        // skips Release and gives FALSE.
        auto semaphore = platform::HandleTable::Instance().LookupAs<platform::Semaphore>(hSemaphore);
        return semaphore != nullptr && semaphore->Release(lReleaseCount, lpPreviousCount) ? TRUE : FALSE;
    });
}
