// RaisePowerEvent and RaiseSessionChange, sent to the services through the platform server.
#include "platform/advapi32/service_events.h"

#include "platform/core/server_client/server_connection.h"
#include "platform/core/server_client/service_protocol.h"

namespace platform {
namespace {

// Both public functions come through here and differ only in the control code and the session id
// they pass. One request goes to the platform server over the process's connection, and the reply
// brings back the number of services reached.
DWORD Raise(DWORD control, DWORD eventType, DWORD sessionId, DWORD* services) {
    const std::shared_ptr<ServerConnection> connection = ServerConnection::ForProcess();
    if (connection == nullptr) {
        return ERROR_BROKEN_PIPE;
    }
    protocol::RaiseSystemEventRequest::Reply reply;
    const DWORD error =
        connection->Call(protocol::RaiseSystemEventRequest{control, eventType, sessionId}, &reply);
    // The count is written on success only, so after an error the caller's variable keeps its old
    // value.
    if (error == ERROR_SUCCESS && services != nullptr) {
        *services = reply.services;
    }
    return error;
}

} // namespace

DWORD RaisePowerEvent(DWORD eventType, DWORD* services) {
    return Raise(SERVICE_CONTROL_POWEREVENT, eventType, 0, services);
}

DWORD RaiseSessionChange(DWORD eventType, DWORD sessionId, DWORD* services) {
    return Raise(SERVICE_CONTROL_SESSIONCHANGE, eventType, sessionId, services);
}

} // namespace platform
