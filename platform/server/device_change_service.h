// Device arrival and removal: a connection that subscribed receives every change that any client
// publishes, in the order of publication, the publisher's own connection included when it is a
// subscriber's.
#pragma once

#include <set>

#include "platform/server/service.h"

namespace platform::server {

class Server;

class DeviceChangeService final : public Service {
public:
    explicit DeviceChangeService(Server& server) : m_server(server) {}

    void Register(RequestRouter& router) override;
    void ClientGone(ClientId client) override { m_subscribers.erase(client); }

private:
    Server& m_server;
    std::set<ClientId> m_subscribers;
};

} // namespace platform::server
