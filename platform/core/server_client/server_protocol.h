// The requests that processes send to the platform server, and its answers. Each request is one
// record type here: its kind, its fields and the type of its answer. The client sends it with
// ServerConnection::Call (server_connection.h); the server routes it by kind to the handler that
// a service registered for it (platform/server/request_router.h). Adding a request is one record
// here, one handler there.
//
// On the wire (one packet each, wire_message.h):
//     request  u16 kind, the request's fields
//     answer   u32 Win32 error; when it is 0, the answer's fields and the descriptors
//              (SCM_RIGHTS) that the request promises
//     push     u16 push kind, its fields (only on a connection that subscribed to them)
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/server_client/object_access_list.h"
#include "platform/winapi/access_rights.h"

namespace platform::protocol {

// Changes whenever a record below changes; a client and a server of different versions part.
constexpr std::uint32_t kVersion = 3;

enum class RequestKind : std::uint16_t {
    Hello = 1,
    // Named objects: events, semaphores, sections.
    CreateEvent = 16,
    CreateSemaphore = 17,
    CreateSection = 18,
    OpenObject = 19,
    CloseObject = 20,
    SetEvent = 21,
    ResetEvent = 22,
    ReleaseSemaphore = 23,
    TakeSignal = 24,
    GiveBackSignal = 25,
    // Device arrival and removal.
    SubscribeDeviceChanges = 48,
    PublishDeviceChange = 49,
    // Local COM servers: which classes run where, and who is starting one.
    RegisterComClass = 64,
    RevokeComClass = 65,
    FindComClass = 66,
    ClaimComServerStart = 67,
    ReleaseComServerStart = 68,
    // The service control manager (service_protocol.h).
    InstallService = 80,
    DeleteService = 81,
    StartService = 82,
    QueryServiceStatus = 83,
    ControlService = 84,
    ServiceControlOutcome = 85,
    ConnectServiceDispatcher = 86,
    SetServiceStatus = 87,
    ServiceControlDone = 88,
    RaiseSystemEvent = 89,
    // Opening a named object on a caller's behalf.
    OpenObjectAsCaller = 112,
};

enum class PushKind : std::uint16_t {
    DeviceChange = 1,
    // To a service process's dispatcher (service_protocol.h).
    ServiceControl = 2,
};

enum class ObjectKind : std::uint8_t {
    Event = 1,
    Semaphore = 2,
    Section = 3,
};

// An answer without fields.
struct Done {
    template <class Self, class Visitor> static void Fields(Self&, Visitor&) {}
};

// The first request on every connection.
struct HelloRequest {
    static constexpr RequestKind kKind = RequestKind::Hello;
    std::uint32_t version = kVersion;

    struct Reply {
        std::uint32_t version = 0;
        std::uint32_t serverProcessId = 0;

        template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) {
            visit(self.version, self.serverProcessId);
        }
    };

    template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) {
        visit(self.version);
    }
};

// What a process learns of a named object it now holds. The holder number names the holding in
// later requests on the same connection. An event or semaphore held with SYNCHRONIZE comes with an
// eventfd that polls readable while the object is signalled; a section comes with its memfd,
// read-only unless the holding may write.
struct Holding {
    std::uint32_t holder = 0;
    ACCESS_MASK access = 0;
    bool existed = false; // a create that opened an object that was there already
    bool manualReset = false;
    std::uint64_t size = 0;
    std::uint32_t ownerUid = 0;

    template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) {
        visit(self.holder, self.access, self.existed, self.manualReset, self.size, self.ownerUid);
    }
};

struct CreateEventRequest {
    static constexpr RequestKind kKind = RequestKind::CreateEvent;
    using Reply = Holding;
    std::u16string name;
    bool manualReset = false;
    bool initialState = false;
    ObjectSecurity security;

    template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) {
        visit(self.name, self.manualReset, self.initialState, self.security);
    }
};

struct CreateSemaphoreRequest {
    static constexpr RequestKind kKind = RequestKind::CreateSemaphore;
    using Reply = Holding;
    std::u16string name;
    std::int32_t initialCount = 0;
    std::int32_t maximumCount = 0;
    ObjectSecurity security;

    template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) {
        visit(self.name, self.initialCount, self.maximumCount, self.security);
    }
};

struct CreateSectionRequest {
    static constexpr RequestKind kKind = RequestKind::CreateSection;
    using Reply = Holding;
    std::u16string name;
    std::uint64_t size = 0;
    ObjectSecurity security;

    template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) {
        visit(self.name, self.size, self.security);
    }
};

struct OpenObjectRequest {
    static constexpr RequestKind kKind = RequestKind::OpenObject;
    using Reply = Holding;
    ObjectKind kind = ObjectKind::Event;
    std::u16string name;
    ACCESS_MASK access = 0;

    template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) {
        visit(self.kind, self.name, self.access);
    }
};

// The requests on one holding.
template <RequestKind Kind, class Answer = Done> struct OnHolder {
    static constexpr RequestKind kKind = Kind;
    using Reply = Answer;
    std::uint32_t holder = 0;

    template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) {
        visit(self.holder);
    }
};

struct Taken {
    bool taken = false;

    template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) { visit(self.taken); }
};

using CloseObjectRequest = OnHolder<RequestKind::CloseObject>;
using SetEventRequest = OnHolder<RequestKind::SetEvent>;
using ResetEventRequest = OnHolder<RequestKind::ResetEvent>;
// Takes an auto-reset event's signal or one semaphore count for a wait that saw the holder's
// eventfd readable; not taken when another waiter was first. Manual-reset events need no taking.
using TakeSignalRequest = OnHolder<RequestKind::TakeSignal, Taken>;
// Gives back what a TakeSignal of the same holder took (a wait for all objects that could not
// take every one of them).
using GiveBackSignalRequest = OnHolder<RequestKind::GiveBackSignal>;

struct ReleaseSemaphoreRequest {
    static constexpr RequestKind kKind = RequestKind::ReleaseSemaphore;
    std::uint32_t holder = 0;
    std::int32_t count = 0;

    struct Reply {
        std::int32_t previousCount = 0;

        template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) {
            visit(self.previousCount);
        }
    };

    template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) {
        visit(self.holder, self.count);
    }
};

struct DeviceChangeMessage {
    bool arrived = false;
    std::u16string interfacePath;
    std::u16string classGuid;

    template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) {
        visit(self.arrived, self.interfacePath, self.classGuid);
    }
};

// Turns the connection into a subscriber's: from the answer on, the server pushes every device
// change published in the prefix to it.
struct SubscribeDeviceChangesRequest {
    static constexpr RequestKind kKind = RequestKind::SubscribeDeviceChanges;
    using Reply = Done;

    template <class Self, class Visitor> static void Fields(Self&, Visitor&) {}
};

struct PublishDeviceChangeRequest {
    static constexpr RequestKind kKind = RequestKind::PublishDeviceChange;
    using Reply = Done;
    DeviceChangeMessage change;

    template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) {
        visit(self.change);
    }
};

// Local COM servers. A class is named by its identifier in registry form ("{...}", upper case);
// the endpoint is the host path of the Unix socket where the server takes calls. A registration
// lives until it is revoked or its connection closes.
struct RegisterComClassRequest {
    static constexpr RequestKind kKind = RequestKind::RegisterComClass;
    std::u16string clsid;
    std::u16string endpoint;

    struct Reply {
        std::uint32_t cookie = 0;

        template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) {
            visit(self.cookie);
        }
    };

    template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) {
        visit(self.clsid, self.endpoint);
    }
};

struct RevokeComClassRequest {
    static constexpr RequestKind kKind = RequestKind::RevokeComClass;
    using Reply = Done;
    std::uint32_t cookie = 0;

    template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) {
        visit(self.cookie);
    }
};

// The oldest live registration of the class; ERROR_FILE_NOT_FOUND when it runs nowhere.
struct FindComClassRequest {
    static constexpr RequestKind kKind = RequestKind::FindComClass;
    std::u16string clsid;

    struct Reply {
        std::u16string endpoint;
        std::uint32_t serverProcessId = 0;

        template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) {
            visit(self.endpoint, self.serverProcessId);
        }
    };

    template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) { visit(self.clsid); }
};

// The right to start the class's server, so that two clients never start two. Granted to one
// connection at a time; it ends with ReleaseComServerStart, with the class's next registration or
// with the connection. ERROR_ALREADY_EXISTS while another connection holds it.
struct ClaimComServerStartRequest {
    static constexpr RequestKind kKind = RequestKind::ClaimComServerStart;
    using Reply = Done;
    std::u16string clsid;

    template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) { visit(self.clsid); }
};

struct ReleaseComServerStartRequest {
    static constexpr RequestKind kKind = RequestKind::ReleaseComServerStart;
    using Reply = Done;
    std::u16string clsid;

    template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) { visit(self.clsid); }
};

// OpenObjectRequest on a caller's behalf, for a thread that impersonates the caller: granted only
// when both the connection's account and the caller's account may open the object, so asking
// never gains anything over opening it oneself.
struct OpenObjectAsCallerRequest {
    static constexpr RequestKind kKind = RequestKind::OpenObjectAsCaller;
    using Reply = Holding;
    ObjectKind kind = ObjectKind::Event;
    std::u16string name;
    ACCESS_MASK access = 0;
    std::uint32_t callerUid = 0;
    std::uint32_t callerPid = 0;

    template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) {
        visit(self.kind, self.name, self.access, self.callerUid, self.callerPid);
    }
};

} // namespace platform::protocol
