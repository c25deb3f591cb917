// The named objects: creating and opening events, semaphores and sections, the requests on a
// holding, and the release of every holding of a client whose connection closed.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/core/server_client/server_protocol.h"
#include "platform/server/object_directory.h"
#include "platform/server/service.h"

namespace platform::server {

// The most objects one client may hold at once.
constexpr std::size_t kMaxHoldingsPerClient = 16384;

class ObjectService final : public Service {
public:
    ObjectService();
    ~ObjectService() override;

    void Register(RequestRouter& router) override;
    void ClientGone(ClientId client) override;

private:
    struct Held;
    struct ClientHoldings {
        std::unordered_map<std::uint32_t, std::unique_ptr<Held>> holdings;
        std::uint32_t next = 1;
    };
    using Fds = std::vector<UniqueFd>;

    DWORD CreateEvent(Client& client, const protocol::CreateEventRequest& request, protocol::Holding& reply,
                      Fds& fds);
    DWORD CreateSemaphore(Client& client, const protocol::CreateSemaphoreRequest& request,
                          protocol::Holding& reply, Fds& fds);
    DWORD CreateSection(Client& client, const protocol::CreateSectionRequest& request,
                        protocol::Holding& reply, Fds& fds);
    // An open by the client, and, when caller is given, also as that account: both must be let in.
    DWORD Open(Client& client, const protocol::OpenObjectRequest& request, const Account* caller,
               protocol::Holding& reply, Fds& fds);

    // A create found the object already there: it opens it asking for all access.
    DWORD OpenExisting(Client& client, const std::shared_ptr<NamedObject>& object, protocol::ObjectKind kind,
                       protocol::Holding& reply, Fds& fds);
    // The security that a create asks for, for the creating client.
    static std::vector<AccessEntry> AccessListFor(const Client& client, const ObjectSecurity& security);
    // A new holding of the object for the client.
    DWORD Hold(Client& client, std::shared_ptr<NamedObject> object, ACCESS_MASK access, bool existed,
               protocol::Holding& reply, Fds& fds);
    // The client's holding, or null.
    Held* Find(const Client& client, std::uint32_t holder);
    // The client's holding when it is of the kind expected and has the right: ERROR_SUCCESS,
    // ERROR_INVALID_HANDLE, or ERROR_ACCESS_DENIED.
    enum class Expect { Event, Semaphore, Waitable };
    DWORD FindHeld(const Client& client, std::uint32_t holder, Expect expect, ACCESS_MASK right, Held** held);

    ObjectDirectory m_directory;
    std::unordered_map<ClientId, ClientHoldings> m_clients;
};

} // namespace platform::server
