// A part of the server: the requests it answers and the state it keeps for clients. The named
// objects, the device changes and the COM local-server registrations are services, each a class
// that registers its handlers and lets go of a client's share when the client's connection closes.
#pragma once

#include "platform/server/client.h"
#include "platform/server/request_router.h"

namespace platform::server {

class Service {
public:
    virtual ~Service() = default;

    virtual void Register(RequestRouter& router) = 0;

    // The client's connection has closed, maybe because its process died: release everything
    // it held.
    virtual void ClientGone(ClientId client) { (void)client; }

    // Once a turn of the server's loop (at least every poll slice while clients are connected):
    // for what a service finishes later. Never waits.
    virtual void Turn() {}

    // The process the prefix was made for has ended (prefix_owner.h): ask what the service
    // started for the prefix to end; with bForce, after the grace, end what is left for good.
    virtual void OwnerGone(bool bForce) { (void)bForce; }
};

} // namespace platform::server
