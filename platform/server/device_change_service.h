// Device arrival and removal: a connection that subscribed receives every change that any client
// publishes, in the order of publication, the publisher's own connection included when it is a
// subscriber's.
//
// A client that goes while devices of the database it announced are still present (a simulator killed, a
// watch that died) took those devices with it: each is unplugged from the prefix's device database, its
// removal is pushed to the subscribers as if the client had announced it (the HAL service then
// resets the scanner-power event as on any removal), and the socket files a dead server of the
// device left in the prefix are removed.
#pragma once

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/core/server_client/server_protocol.h"
#include "platform/server/service.h"

namespace platform::server {

class Server;

class DeviceChangeService final : public Service {
public:
    explicit DeviceChangeService(Server& server) : m_server(server) {}

    void Register(RequestRouter& router) override;
    void ClientGone(ClientId client) override;
    void Turn() override;

private:
    void Push(const protocol::DeviceChangeMessage& change);

    Server& m_server;
    std::set<ClientId> m_subscribers;
    struct DeadServerFiles {
        std::u16string interfacePath;
        std::chrono::steady_clock::time_point giveUpAt;
    };

    // The arrivals each client announced whose removal nobody announced yet, by folded path.
    std::map<ClientId, std::map<std::u16string, protocol::DeviceChangeMessage>> m_announced;
    // The dead server's lock may still be held for a moment after its connection closed (its
    // descriptors close one by one): tried again each turn, for a bounded time.
    std::vector<DeadServerFiles> m_deadServerFiles;
};

} // namespace platform::server
