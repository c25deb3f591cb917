// The named event and semaphore, held by the platform server, and their creation and opening.
#include "platform/kernel32/sync/named_objects.h"

#include <memory>
#include <string>

#include "platform/core/entry_guard.h"
#include "platform/core/handle_table.h"
#include "platform/core/server_client/server_holding.h"
#include "platform/kernel32/named_object_security.h"
#include "platform/kernel32/sync/events.h"
#include "platform/kernel32/sync/semaphores.h"
#include "platform/text/unicode.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

// Keeps no signalled flag of its own, unlike LocalEvent: setting, resetting and taking the signal
// all go through the holding, and waits use the holding's descriptor.
class NamedEvent final : public Event {
public:
    explicit NamedEvent(std::unique_ptr<ServerHolding> holding) : m_holding(std::move(holding)) {}

    int WaitDescriptor() const override { return m_holding->Descriptor(); }
    bool Set() override { return m_holding->Ask(protocol::SetEventRequest{}); }
    bool Reset() override { return m_holding->Ask(protocol::ResetEventRequest{}); }

    // A manual-reset event has nothing to take, so the wait completes without TakeSignal. For
    // auto-reset, the answer of TakeSignal decides whether this waiter won.
    bool CompleteWait() override { return m_holding->Info().manualReset || m_holding->TakeSignal(); }

    // Mirrors CompleteWait: only an auto-reset wait took a signal, so only that one gives it back.
    void UndoWait() override {
        if (!m_holding->Info().manualReset) {
            m_holding->GiveBackSignal();
        }
    }

private:
    std::unique_ptr<ServerHolding> m_holding;
};

// Holds neither the count nor the maximum; a release and the taking of a count both go through the
// holding.
class NamedSemaphore final : public Semaphore {
public:
    explicit NamedSemaphore(std::unique_ptr<ServerHolding> holding) : m_holding(std::move(holding)) {}

    int WaitDescriptor() const override { return m_holding->Descriptor(); }

    // The count is sent as given, without the local check that LocalSemaphore makes. When Ask
    // fails, previous stays unwritten.
    bool Release(LONG count, LONG* previous) override {
        protocol::ReleaseSemaphoreRequest request;
        request.count = count;
        protocol::ReleaseSemaphoreRequest::Reply reply;
        if (!m_holding->Ask(request, &reply)) {
            return false;
        }
        if (previous != nullptr) {
            *previous = reply.previousCount;
        }
        return true;
    }

    // A successful wait takes one count, and UndoWait returns that one.
    bool CompleteWait() override { return m_holding->TakeSignal(); }
    void UndoWait() override { m_holding->GiveBackSignal(); }

private:
    std::unique_ptr<ServerHolding> m_holding;
};

// Last step of every create and open here: wraps the holding in its Event or Semaphore class and
// puts that into the handle table. A null holding passes through as a null handle, and no error is
// set for it here.
template <class Object> HANDLE InsertHandle(std::unique_ptr<ServerHolding> holding) {
    if (holding == nullptr) {
        return nullptr;
    }
    // Read before the move below, which leaves holding null.
    const bool existed = holding->Info().existed;
    HANDLE handle = HandleTable::Instance().Insert(std::make_shared<Object>(std::move(holding)));
    if (handle != nullptr) {
        // Set last, once the handle exists. A caller can get a valid handle together with
        // ERROR_ALREADY_EXISTS, so that code alone is no failure.
        SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    }
    return handle;
}

// A template because the event and the semaphore request are separate types that each have a
// security field. On false the last error is set and the caller must return without sending the
// request.
template <class Request> bool WithSecurity(const SECURITY_ATTRIBUTES* attributes, Request& request) {
    if (const DWORD error = ReadNamedObjectSecurity(attributes, &request.security); error != ERROR_SUCCESS) {
        SetLastError(error);
        return false;
    }
    return true;
}

// Shared by both Open calls. The null check has to come before WideLength, which needs a string to
// measure.
HANDLE OpenNamed(protocol::ObjectKind kind, DWORD access, LPCWSTR name) {
    if (name == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    protocol::OpenObjectRequest request;
    request.kind = kind;
    request.name.assign(name, WideLength(name));
    request.access = access;
    // The template argument must match request.kind, since the compiler cannot check it: the class
    // chosen here decides which interface later lookups of the handle find.
    if (kind == protocol::ObjectKind::Event) {
        return InsertHandle<NamedEvent>(HoldOpenedObject(request));
    }
    return InsertHandle<NamedSemaphore>(HoldOpenedObject(request));
}

} // namespace

// Reached from CreateEventW for a non-empty name, inside its GuardLastError. The name is copied
// into the request, so the view need only last for the call.
HANDLE CreateNamedEvent(std::u16string_view name, const SECURITY_ATTRIBUTES* attributes, bool manualReset,
                        bool initialState) {
    protocol::CreateEventRequest request;
    request.name = std::u16string(name);
    request.manualReset = manualReset;
    request.initialState = initialState;
    if (!WithSecurity(attributes, request)) {
        return nullptr;
    }
    return InsertHandle<NamedEvent>(ServerHolding::Hold(request));
}

// Does not check the counts itself; CreateSemaphoreW has already made sure that 0 <= initialCount
// <= maximumCount and that the maximum is above zero.
HANDLE CreateNamedSemaphore(std::u16string_view name, const SECURITY_ATTRIBUTES* attributes,
                            LONG initialCount, LONG maximumCount) {
    protocol::CreateSemaphoreRequest request;
    request.name = std::u16string(name);
    request.initialCount = initialCount;
    request.maximumCount = maximumCount;
    if (!WithSecurity(attributes, request)) {
        return nullptr;
    }
    return InsertHandle<NamedSemaphore>(ServerHolding::Hold(request));
}

} // namespace platform

// The inherit flag is left unnamed because it has no effect here.
HANDLE OpenEventW(DWORD dwDesiredAccess, BOOL, LPCWSTR lpName) {
    return platform::GuardLastError(nullptr, [&]() -> HANDLE {
        return platform::OpenNamed(platform::protocol::ObjectKind::Event, dwDesiredAccess, lpName);
    });
}

// Differs from OpenEventW only in the kind, which selects NamedSemaphore as the class behind the
// handle.
HANDLE OpenSemaphoreW(DWORD dwDesiredAccess, BOOL, LPCWSTR lpName) {
    return platform::GuardLastError(nullptr, [&]() -> HANDLE {
        return platform::OpenNamed(platform::protocol::ObjectKind::Semaphore, dwDesiredAccess, lpName);
    });
}
