// The unnamed event over an eventfd, and CreateEventW, SetEvent and ResetEvent.
#include "platform/kernel32/sync/events.h"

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

// The eventfd counter is 1 exactly while the event is signalled; the flag mirrors it under the
// lock so that setting twice never counts twice.
class LocalEvent final : public Event {
public:
    // The counter and the flag start out equal; Set, Reset and CompleteWait rely on that and
    // change both under the lock.
    LocalEvent(bool manualReset, bool initialState)
        : m_fd(initialState ? 1 : 0, false), m_manualReset(manualReset), m_signalled(initialState) {}

    const EventFd& Fd() const { return m_fd; }
    int WaitDescriptor() const override { return m_fd.Descriptor(); }

    bool Set() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_signalled) {
            return true;
        }
        // The counter goes first and the flag follows only on success, so a failed Add leaves the
        // event unsignalled in both.
        if (!m_fd.Add(1)) {
            SetLastError(ERROR_GEN_FAILURE);
            return false;
        }
        m_signalled = true;
        return true;
    }

    bool Reset() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Take runs only while the counter is known to be 1. Resetting a clear event does nothing
        // and still succeeds.
        if (m_signalled) {
            m_fd.Take();
            m_signalled = false;
        }
        return true;
    }

    // Decides whether a wait really gets the signal. A manual-reset event stays signalled for
    // everyone, so there is nothing to take. With auto-reset, if two threads wake for one Set, the
    // first clears the flag and gets true, the second finds it clear and gets false.
    bool CompleteWait() override {
        if (m_manualReset) {
            return true;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_signalled) {
            return false; // another waiter took it first
        }
        m_fd.Take();
        m_signalled = false;
        return true;
    }

    // Puts back what CompleteWait took, which for a manual-reset event is nothing. If another
    // thread has set the event meanwhile, the two signals merge into one.
    void UndoWait() override {
        if (!m_manualReset) {
            Set();
        }
    }

    bool IsKnownSignalled() const override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_signalled;
    }

private:
    // Mutable so that the const IsKnownSignalled can lock it.
    mutable std::mutex m_mutex;
    EventFd m_fd;
    const bool m_manualReset;
    bool m_signalled;
};

} // namespace

std::shared_ptr<Event> MakeManualResetEvent() {
    HANDLE handle = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (handle == nullptr) {
        return nullptr;
    }
    // The lookup has to come before CloseHandle, while the handle still names the object; the
    // shared pointer then keeps the event alive without a handle.
    std::shared_ptr<Event> event = HandleTable::Instance().LookupAs<Event>(handle);
    ::CloseHandle(handle);
    return event;
}

} // namespace platform

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                    LPCWSTR lpName) {
    return platform::GuardLastError(nullptr, [&]() -> HANDLE {
        // A null name and an empty one both lead to an unnamed event.
        if (lpName != nullptr && *lpName != 0) {
            return platform::CreateNamedEvent(std::u16string_view(lpName, platform::WideLength(lpName)),
                                              lpEventAttributes, bManualReset != FALSE,
                                              bInitialState != FALSE);
        }
        auto event = std::make_shared<platform::LocalEvent>(bManualReset != FALSE, bInitialState != FALSE);
        // A constructor cannot return an error, so the eventfd's failure is asked for here, before
        // any handle exists.
        if (!event->Fd().IsValid()) {
            SetLastError(event->Fd().CreationError());
            return nullptr;
        }
        HANDLE handle = platform::HandleTable::Instance().Insert(std::move(event));
        if (handle != nullptr) {
            SetLastError(ERROR_SUCCESS);
        }
        return handle;
    });
}

BOOL SetEvent(HANDLE hEvent) {
    return platform::GuardLastError(FALSE, [&]() -> BOOL {
        // Looking up the Event interface serves LocalEvent and NamedEvent alike. The shared
        // pointer holds the object for the whole call, even if another thread closes the handle
        // meanwhile.
        auto event = platform::HandleTable::Instance().LookupAs<platform::Event>(hEvent);
        return event != nullptr && event->Set() ? TRUE : FALSE;
    });
}

BOOL ResetEvent(HANDLE hEvent) {
    return platform::GuardLastError(FALSE, [&]() -> BOOL {
        auto event = platform::HandleTable::Instance().LookupAs<platform::Event>(hEvent);
        return event != nullptr && event->Reset() ? TRUE : FALSE;
    });
}
