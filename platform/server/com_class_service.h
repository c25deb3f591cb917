// The local COM servers of the prefix: which processes serve which classes, at which endpoint,
// and which client is starting a class's server right now. A registration and a start claim
// belong to the connection that made them and end with it, so a server that died is never found.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "platform/server/service.h"

namespace platform::server {

class ComClassService final : public Service {
public:
    void Register(RequestRouter& router) override;
    void ClientGone(ClientId client) override;

private:
    struct Registration {
        std::uint32_t cookie;
        ClientId client;
        std::u16string clsid;
        std::u16string endpoint;
        std::uint32_t processId;
    };

    std::list<Registration> m_registrations; // oldest first
    std::map<std::u16string, ClientId> m_startClaims;
    std::uint32_t m_nextCookie = 1;
};

} // namespace platform::server
