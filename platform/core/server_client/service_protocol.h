// The service control manager's requests and pushes (server_protocol.h has the framing and the
// kinds). The manager side (platform/advapi32/service_manager.h) installs, starts, queries and
// controls services by name; the process side (platform/advapi32/service_dispatcher.h) connects a
// started service's dispatcher, reports its status and answers its controls (pushed as
// PushKind::ServiceControl to the dispatcher's connection). The server knows a
// service process by the process id it started, checked against the caller's credentials, and an
// installer by the credentials of the connection that installed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/server_client/server_protocol.h"

namespace platform::protocol {

// A request naming one service (names compare without regard to case).
template <RequestKind Kind, class Answer = Done> struct OnService {
    static constexpr RequestKind kKind = Kind;
    using Reply = Answer;
    std::u16string name;

    template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) { visit(self.name); }
};

// The caller has written the service's key into the database: the server notes the caller's
// account as the one the service runs as.
using InstallServiceRequest = OnService<RequestKind::InstallService>;
// The caller has removed the service's key: the server forgets its account, and a running copy
// is forgotten once it stops.
using DeleteServiceRequest = OnService<RequestKind::DeleteService>;

// Starts the service's process from its key in the database; the answer comes once the process
// runs its program, not once its dispatcher has connected (QueryServiceStatus tells).
struct StartServiceRequest {
    static constexpr RequestKind kKind = RequestKind::StartService;
    using Reply = Done;
    std::u16string name;
    std::vector<std::u16string> arguments;

    template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) {
        visit(self.name, self.arguments);
    }
};

// A service's status as it last reported it; dispatched once its service main has been handed
// to its dispatcher since its last start (and still after it stopped).
struct ServiceStatusReply {
    std::uint32_t state = 0;
    std::uint32_t controlsAccepted = 0;
    std::uint32_t win32ExitCode = 0;
    std::uint32_t specificExitCode = 0;
    std::uint32_t checkPoint = 0;
    std::uint32_t waitHint = 0;
    std::uint32_t processId = 0;
    bool dispatched = false;

    template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) {
        visit(self.state, self.controlsAccepted, self.win32ExitCode, self.specificExitCode, self.checkPoint,
              self.waitHint, self.processId, self.dispatched);
    }
};

using QueryServiceStatusRequest = OnService<RequestKind::QueryServiceStatus, ServiceStatusReply>;

// Sends a control to the service's handler; the ticket names it for ServiceControlOutcome.
struct ControlServiceRequest {
    static constexpr RequestKind kKind = RequestKind::ControlService;
    std::u16string name;
    std::uint32_t control = 0;

    struct Reply {
        std::uint32_t sequence = 0;

        template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) {
            visit(self.sequence);
        }
    };

    template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) {
        visit(self.name, self.control);
    }
};

// Whether the handler has answered the control yet, with its answer and the status after it.
struct ServiceControlOutcomeRequest {
    static constexpr RequestKind kKind = RequestKind::ServiceControlOutcome;
    std::u16string name;
    std::uint32_t sequence = 0;

    struct Reply {
        bool done = false;
        std::uint32_t result = 0;
        ServiceStatusReply status;

        template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) {
            visit(self.done, self.result, self.status);
        }
    };

    template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) {
        visit(self.name, self.sequence);
    }
};

// From a process the server started as a service: its connection becomes the dispatcher's, to
// which the server pushes the service's controls. The answer is the service to run: its name and
// its arguments (the name first).
struct ServiceStartReply {
    std::u16string name;
    std::vector<std::u16string> arguments;

    template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) {
        visit(self.name, self.arguments);
    }
};

struct ConnectServiceDispatcherRequest {
    static constexpr RequestKind kKind = RequestKind::ConnectServiceDispatcher;
    using Reply = ServiceStartReply;

    template <class Self, class Visitor> static void Fields(Self&, Visitor&) {}
};

struct SetServiceStatusRequest {
    static constexpr RequestKind kKind = RequestKind::SetServiceStatus;
    using Reply = Done;
    std::u16string name;
    std::uint32_t state = 0;
    std::uint32_t controlsAccepted = 0;
    std::uint32_t win32ExitCode = 0;
    std::uint32_t specificExitCode = 0;
    std::uint32_t checkPoint = 0;
    std::uint32_t waitHint = 0;

    template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) {
        visit(self.name, self.state, self.controlsAccepted, self.win32ExitCode, self.specificExitCode,
              self.checkPoint, self.waitHint);
    }
};

// The handler's answer to a pushed control.
struct ServiceControlDoneRequest {
    static constexpr RequestKind kKind = RequestKind::ServiceControlDone;
    using Reply = Done;
    std::u16string name;
    std::uint32_t sequence = 0;
    std::uint32_t result = 0;

    template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) {
        visit(self.name, self.sequence, self.result);
    }
};

// A power event (SERVICE_CONTROL_POWEREVENT) or session change (SERVICE_CONTROL_SESSIONCHANGE)
// for every service that accepts it; administrators only.
struct RaiseSystemEventRequest {
    static constexpr RequestKind kKind = RequestKind::RaiseSystemEvent;
    std::uint32_t control = 0;
    std::uint32_t eventType = 0;
    std::uint32_t sessionId = 0;

    struct Reply {
        std::uint32_t services = 0; // how many services it was sent to

        template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) {
            visit(self.services);
        }
    };

    template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) {
        visit(self.control, self.eventType, self.sessionId);
    }
};

// Pushed to a dispatcher: call the service's handler. A sequence of 0 wants no answer.
struct ServiceControlPush {
    std::u16string name;
    std::uint32_t sequence = 0;
    std::uint32_t control = 0;
    std::uint32_t eventType = 0;
    std::uint32_t sessionId = 0;

    template <class Self, class Visitor> static void Fields(Self& self, Visitor& visit) {
        visit(self.name, self.sequence, self.control, self.eventType, self.sessionId);
    }
};

} // namespace platform::protocol
