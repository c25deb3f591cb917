// ObjectService: creating and opening named events, semaphores and sections, the requests on a holding, and
// the holdings of a client that is gone.
#include "platform/server/object_service.h"

#include <fcntl.h>
#include <sys/eventfd.h>

#include <cerrno>

#include "platform/core/win32_error.h"
#include "platform/kernel32/file/file_mappings.h"
#include "platform/kernel32/sync/events.h"
#include "platform/kernel32/sync/semaphores.h"
#include "platform/server/access_check.h"
#include "platform/server/section_object.h"
#include "platform/server/sync_objects.h"
#include "platform/winapi/errors.h"

namespace platform::server {

// One client's holding of an object: a share in its lifetime, the rights granted, and, for a
// holding that may wait, its registration as a waiter. The registration lasts exactly as long as
// the holding.
struct ObjectService::Held {
    Held(std::shared_ptr<NamedObject> held, ACCESS_MASK granted, UniqueFd fd)
        : object(std::move(held)), access(granted), waitFd(std::move(fd)) {
        // Hold makes a descriptor only for events and semaphores, so Sync() is not null here.
        if (waitFd.Get() >= 0) {
            Sync()->AddWaiter(waitFd.Get());
        }
    }
    // The body runs before the members are destroyed, so the object and the descriptor still exist
    // while the waiter is taken off.
    ~Held() {
        if (waitFd.Get() >= 0) {
            Sync()->RemoveWaiter(waitFd.Get());
        }
    }

    // Null for a section, which cannot be waited on.
    SyncObject* Sync() const { return dynamic_cast<SyncObject*>(object.get()); }

    // When the last holding goes, this reference destroys the object, and its destructor frees the
    // name.
    std::shared_ptr<NamedObject> object;
    // Fixed when the holding is made. Later requests are checked against these rights and not
    // against the access list again.
    const ACCESS_MASK access;
    UniqueFd waitFd;              // the server's side of the holder's eventfd
    std::uint64_t takenCount = 0; // takes that a GiveBackSignal may still return
};

namespace {

bool IsSync(protocol::ObjectKind kind) {
    return kind == protocol::ObjectKind::Event || kind == protocol::ObjectKind::Semaphore;
}

ACCESS_MASK AllAccess(protocol::ObjectKind kind) {
    return GenericMappingOf(kind).all;
}

// Null when the object is of another kind. Hold uses that as a test of kind; the request handlers
// dereference the result at once, because FindHeld has already matched the kind.
template <class Object> Object* HeldAs(NamedObject& object) {
    return dynamic_cast<Object*>(&object);
}

} // namespace

// Defined here, where Held is a complete type, because the holdings own their Held objects through
// unique_ptr.
ObjectService::ObjectService() = default;
ObjectService::~ObjectService() = default;

void ObjectService::ClientGone(ClientId client) {
    // Destroys every holding of the client, which takes its waiters off their objects and ends the
    // objects that no other client holds.
    m_clients.erase(client);
}

void ObjectService::Register(RequestRouter& router) {
    using namespace protocol;
    router.On<CreateEventRequest>([this](Client& client, const CreateEventRequest& request, Holding& reply,
                                         Fds& fds) { return CreateEvent(client, request, reply, fds); });
    router.On<CreateSemaphoreRequest>(
        [this](Client& client, const CreateSemaphoreRequest& request, Holding& reply, Fds& fds) {
            return CreateSemaphore(client, request, reply, fds);
        });
    router.On<CreateSectionRequest>([this](Client& client, const CreateSectionRequest& request,
                                           Holding& reply,
                                           Fds& fds) { return CreateSection(client, request, reply, fds); });
    router.On<OpenObjectRequest>([this](Client& client, const OpenObjectRequest& request, Holding& reply,
                                        Fds& fds) { return Open(client, request, nullptr, reply, fds); });
    router.On<OpenObjectAsCallerRequest>(
        [this](Client& client, const OpenObjectAsCallerRequest& request, Holding& reply, Fds& fds) {
            const Account caller = AccountOfUser(request.callerUid, static_cast<pid_t>(request.callerPid));
            // The rights must be granted to the client and to the caller it names, but the
            // resulting holding is the client's own and counts against its quota.
            return Open(client, OpenObjectRequest{request.kind, request.name, request.access}, &caller, reply,
                        fds);
        });

    router.On<CloseObjectRequest>(
        [this](Client& client, const CloseObjectRequest& request, Done&, Fds&) -> DWORD {
            auto found = m_clients.find(client.Id());
            // Looked up with find, so that a client without holdings gets no empty entry. Erasing
            // the holding is the whole of closing: its destructor does the rest.
            if (found == m_clients.end() || found->second.holdings.erase(request.holder) == 0) {
                return ERROR_INVALID_HANDLE;
            }
            return ERROR_SUCCESS;
        });

    // The requests that change or take an object's state, each behind the right it needs.
    router.On<SetEventRequest>([this](Client& client, const SetEventRequest& request, Done&, Fds&) {
        Held* held = nullptr;
        // FindHeld checks number, kind and right in one call; the pointer may be used only when it
        // returns ERROR_SUCCESS.
        const DWORD error = FindHeld(client, request.holder, Expect::Event, EVENT_MODIFY_STATE, &held);
        if (error == ERROR_SUCCESS) {
            HeldAs<EventObject>(*held->object)->Set();
        }
        return error;
    });
    router.On<ResetEventRequest>([this](Client& client, const ResetEventRequest& request, Done&, Fds&) {
        Held* held = nullptr;
        const DWORD error = FindHeld(client, request.holder, Expect::Event, EVENT_MODIFY_STATE, &held);
        if (error == ERROR_SUCCESS) {
            HeldAs<EventObject>(*held->object)->Reset();
        }
        return error;
    });
    router.On<ReleaseSemaphoreRequest>([this](Client& client, const ReleaseSemaphoreRequest& request,
                                              ReleaseSemaphoreRequest::Reply& reply, Fds&) {
        Held* held = nullptr;
        DWORD error = FindHeld(client, request.holder, Expect::Semaphore, SEMAPHORE_MODIFY_STATE, &held);
        if (error == ERROR_SUCCESS) {
            LONG previous = 0;
            error = HeldAs<SemaphoreObject>(*held->object)->Release(request.count, &previous);
            // Filled in whether or not the release succeeded; it is 0 unless Release wrote a
            // count.
            reply.previousCount = previous;
        }
        return error;
    });
    router.On<TakeSignalRequest>(
        [this](Client& client, const TakeSignalRequest& request, Taken& reply, Fds&) {
            Held* held = nullptr;
            // Asking for SYNCHRONIZE also ensures that the holding has a wait descriptor, since
            // Hold makes one for every event or semaphore held with that right.
            const DWORD error = FindHeld(client, request.holder, Expect::Waitable, SYNCHRONIZE, &held);
            if (error == ERROR_SUCCESS) {
                // Finding nothing to take is no error: the request succeeds with taken false, and
                // the count stays as it was.
                reply.taken = held->Sync()->Take(held->waitFd.Get());
                held->takenCount += reply.taken ? 1 : 0;
            }
            return error;
        });
    router.On<GiveBackSignalRequest>(
        [this](Client& client, const GiveBackSignalRequest& request, Done&, Fds&) {
            Held* held = nullptr;
            DWORD error = FindHeld(client, request.holder, Expect::Waitable, SYNCHRONIZE, &held);
            // Without this limit a client with only SYNCHRONIZE could signal an object it has no
            // right to modify. After two successful takes, two give-backs pass and a third is
            // refused.
            if (error == ERROR_SUCCESS && held->takenCount == 0) {
                error = ERROR_INVALID_PARAMETER; // nothing was taken that could be given back
            }
            if (error == ERROR_SUCCESS) {
                held->Sync()->GiveBack();
                --held->takenCount;
            }
            return error;
        });
}

DWORD ObjectService::CreateEvent(Client& client, const protocol::CreateEventRequest& request,
                                 protocol::Holding& reply, Fds& fds) {
    std::u16string key;
    if (const DWORD error = ObjectDirectory::KeyOf(request.name, &key); error != ERROR_SUCCESS) {
        return error;
    }
    // An existing object wins: the requested reset mode, initial state and security are then
    // ignored, and the reply carries the mode the event really has.
    if (auto existing = m_directory.Find(key)) {
        return OpenExisting(client, existing, protocol::ObjectKind::Event, reply, fds);
    }
    auto object =
        std::make_shared<EventObject>(request.manualReset, request.initialState,
                                      AccessListFor(client, request.security), client.GetAccount().uid);
    m_directory.Enter(key, *object);
    // The creator gets full access without a check against the list it has just set. Should Hold
    // fail, for instance on the quota, nothing else keeps the object: it is destroyed and its name
    // is free again.
    return Hold(client, std::move(object), EVENT_ALL_ACCESS, false, reply, fds);
}

DWORD ObjectService::CreateSemaphore(Client& client, const protocol::CreateSemaphoreRequest& request,
                                     protocol::Holding& reply, Fds& fds) {
    // Checked before the name, so bad counts fail even when the semaphore exists already. An
    // initial count of 0 with a maximum of 1 passes; 3 with a maximum of 2 does not.
    if (request.maximumCount <= 0 || request.initialCount < 0 ||
        request.initialCount > request.maximumCount) {
        return ERROR_INVALID_PARAMETER;
    }
    std::u16string key;
    if (const DWORD error = ObjectDirectory::KeyOf(request.name, &key); error != ERROR_SUCCESS) {
        return error;
    }
    if (auto existing = m_directory.Find(key)) {
        return OpenExisting(client, existing, protocol::ObjectKind::Semaphore, reply, fds);
    }
    auto object =
        std::make_shared<SemaphoreObject>(request.initialCount, request.maximumCount,
                                          AccessListFor(client, request.security), client.GetAccount().uid);
    m_directory.Enter(key, *object);
    return Hold(client, std::move(object), SEMAPHORE_ALL_ACCESS, false, reply, fds);
}

DWORD ObjectService::CreateSection(Client& client, const protocol::CreateSectionRequest& request,
                                   protocol::Holding& reply, Fds& fds) {
    std::u16string key;
    if (const DWORD error = ObjectDirectory::KeyOf(request.name, &key); error != ERROR_SUCCESS) {
        return error;
    }
    if (auto existing = m_directory.Find(key)) {
        return OpenExisting(client, existing, protocol::ObjectKind::Section, reply, fds);
    }
    DWORD error = ERROR_SUCCESS;
    std::shared_ptr<SectionObject> object = SectionObject::Create(
        request.size, AccessListFor(client, request.security), client.GetAccount().uid, &error);
    // Entered only once it exists, so a section that could not be made leaves no name behind.
    if (object == nullptr) {
        return error;
    }
    m_directory.Enter(key, *object);
    return Hold(client, std::move(object), SECTION_ALL_ACCESS, false, reply, fds);
}

DWORD ObjectService::Open(Client& client, const protocol::OpenObjectRequest& request, const Account* caller,
                          protocol::Holding& reply, Fds& fds) {
    std::u16string key;
    if (const DWORD error = ObjectDirectory::KeyOf(request.name, &key); error != ERROR_SUCCESS) {
        return error;
    }
    std::shared_ptr<NamedObject> object = m_directory.Find(key);
    if (object == nullptr) {
        return ERROR_FILE_NOT_FOUND;
    }
    if (object->Kind() != request.kind) {
        return ERROR_INVALID_HANDLE;
    }
    const GenericMapping& mapping = GenericMappingOf(request.kind);
    // Generic rights are turned into the kind's specific ones before they are checked and stored,
    // because FindHeld later compares specific bits.
    const ACCESS_MASK access = MapGenericRights(request.access, mapping);
    // With a caller given, both accounts must pass, so neither gains through the other a right the
    // list denies it.
    if (!AccessGranted(object->AccessList(), access, mapping, client.GetAccount()) ||
        (caller != nullptr && !AccessGranted(object->AccessList(), access, mapping, *caller))) {
        return ERROR_ACCESS_DENIED;
    }
    return Hold(client, std::move(object), access, false, reply, fds);
}

DWORD ObjectService::OpenExisting(Client& client, const std::shared_ptr<NamedObject>& object,
                                  protocol::ObjectKind kind, protocol::Holding& reply, Fds& fds) {
    if (object->Kind() != kind) {
        return ERROR_INVALID_HANDLE;
    }
    // Creating over an existing name asks for all rights of the kind. A client that the list
    // grants only some is refused here and has to open the object with the rights it needs.
    if (!AccessGranted(object->AccessList(), AllAccess(kind), GenericMappingOf(kind), client.GetAccount())) {
        return ERROR_ACCESS_DENIED;
    }
    return Hold(client, object, AllAccess(kind), true, reply, fds);
}

std::vector<AccessEntry> ObjectService::AccessListFor(const Client& client, const ObjectSecurity& security) {
    // The default list is built from the account of the connection; otherwise the entries sent
    // with the request are used as they are.
    return security.useDefault ? DefaultAccessList(client.GetAccount()) : security.entries;
}

// The common last step of creating and opening. It makes the descriptors, fills in the reply and
// records the holding. Access must have been decided by now, as nothing here checks it.
DWORD ObjectService::Hold(Client& client, std::shared_ptr<NamedObject> object, ACCESS_MASK access,
                          bool existed, protocol::Holding& reply, Fds& fds) {
    ClientHoldings& mine = m_clients[client.Id()];
    // Tested before any descriptor is made. The entry for the client is created by the line above
    // if this is its first holding.
    if (mine.holdings.size() >= kMaxHoldingsPerClient) {
        return ERROR_NOT_ENOUGH_QUOTA;
    }
    UniqueFd serverSide;
    UniqueFd holderSide;
    if (IsSync(object->Kind()) && (access & SYNCHRONIZE) != 0) {
        serverSide = UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        // The duplicate refers to the same eventfd counter, so what the server writes on its side
        // shows on the holder's. The server keeps one descriptor and the other goes out with the
        // reply.
        holderSide = UniqueFd(serverSide.Get() >= 0 ? ::fcntl(serverSide.Get(), F_DUPFD_CLOEXEC, 0) : -1);
        if (holderSide.Get() < 0) {
            return Win32ErrorFromErrno(errno);
        }
    } else if (auto* section = HeldAs<SectionObject>(*object)) {
        holderSide = section->DescriptorFor(access);
        // A missing descriptor is an error only if mapping was asked for; a holding without map
        // rights does without one and still learns the size.
        if (holderSide.Get() < 0 && (access & (SECTION_MAP_READ | SECTION_MAP_WRITE)) != 0) {
            return Win32ErrorFromErrno(errno);
        }
        reply.size = section->Size();
    }
    if (holderSide.Get() >= 0) {
        fds.push_back(std::move(holderSide));
    }
    if (auto* event = HeldAs<EventObject>(*object)) {
        reply.manualReset = event->ManualReset();
    }
    // Numbers are per client and 0 is never given out. If next has wrapped to 0 while 1 and 2 are
    // still held, the loop stops at 3.
    while (mine.next == 0 || mine.holdings.count(mine.next) != 0) {
        ++mine.next; // after a wrap: at most kMaxHoldingsPerClient numbers are taken
    }
    reply.holder = mine.next++;
    reply.access = access;
    reply.existed = existed;
    // Has to be read before the object is moved into the holding below.
    reply.ownerUid = object->OwnerUid();
    mine.holdings.emplace(reply.holder,
                          std::make_unique<Held>(std::move(object), access, std::move(serverSide)));
    return ERROR_SUCCESS;
}

DWORD ObjectService::FindHeld(const Client& client, std::uint32_t holder, Expect expect, ACCESS_MASK right,
                              Held** held) {
    *held = Find(client, holder);
    // A number that was never given out, one already closed and one of the wrong kind all get
    // ERROR_INVALID_HANDLE; only a fitting holding gets as far as the rights.
    if (*held == nullptr) {
        return ERROR_INVALID_HANDLE;
    }
    const protocol::ObjectKind kind = (*held)->object->Kind();
    const bool fits = expect == Expect::Waitable ? IsSync(kind)
                      : expect == Expect::Event  ? kind == protocol::ObjectKind::Event
                                                 : kind == protocol::ObjectKind::Semaphore;
    if (!fits) {
        return ERROR_INVALID_HANDLE;
    }
    // All the bits of right must be there: an event opened with SYNCHRONIZE alone can be waited
    // on, but setting it is denied.
    return ((*held)->access & right) == right ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// The search stays within the client's own holdings, so a number means nothing on another
// connection. The map keeps ownership, and the pointer is good only until that holding is closed
// or the client goes.
ObjectService::Held* ObjectService::Find(const Client& client, std::uint32_t holder) {
    const auto mine = m_clients.find(client.Id());
    if (mine == m_clients.end()) {
        return nullptr;
    }
    const auto found = mine->second.holdings.find(holder);
    return found != mine->second.holdings.end() ? found->second.get() : nullptr;
}

} // namespace platform::server
