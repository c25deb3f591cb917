// Server: its services, the poll over the listener and the clients, the turn of each client's requests, and
// the end once idle.
#include "platform/server/server.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "platform/core/prefix.h"
#include "platform/core/server_client/server_socket.h"
#include "platform/kernel32/clock.h"

namespace platform::server {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::int64_t kNsPerMs = 1000000;
// Longest single poll: how soon an idle server sees its time is up or its prefix gone.
constexpr int kPollSliceMs = 100;
// Requests read from one client before the others get their turn.
constexpr int kRequestsPerTurn = 16;

} // namespace

Server::Server(std::unique_ptr<Listener> listener)
    : m_listener(std::move(listener)), m_acceptor(m_listener != nullptr ? m_listener->Descriptor() : -1),
      m_administrators(AdministratorGroups::FromHost()) {
    m_router.On<protocol::HelloRequest>([](Client&, const protocol::HelloRequest&,
                                           protocol::HelloRequest::Reply& reply, std::vector<UniqueFd>&) {
        reply.version = protocol::kVersion;
        reply.serverProcessId = static_cast<std::uint32_t>(::getpid());
        return ERROR_SUCCESS;
    });
}

void Server::AddService(std::unique_ptr<Service> service) {
    service->Register(m_router);
    m_services.push_back(std::move(service));
}

void Server::EndWithOwner(UniqueFd ownerPidfd, std::string prefixFolder) {
    m_bOwned = true;
    m_ownerPidfd = std::move(ownerPidfd);
    m_ownedFolder = std::move(prefixFolder);
}

Client* Server::FindClient(ClientId id) {
    const auto found = m_clients.find(id);
    return found != m_clients.end() ? found->second.get() : nullptr;
}

int Server::Run() {
    std::optional<SteadyClock::time_point> idleUntil = IdleDeadline();
    std::vector<pollfd> polled;
    std::vector<ClientId> polledClients;
    for (;;) {
        polled.clear();
        polledClients.clear();
        polled.push_back(pollfd{m_acceptor.PollDescriptor(), POLLIN, 0});
        for (const auto& [id, client] : m_clients) {
            polled.push_back(
                pollfd{client->Descriptor(), static_cast<short>(client->HasQueued() ? POLLOUT : POLLIN), 0});
            polledClients.push_back(id);
        }
        // Last, so that the clients' entries keep their places.
        polled.push_back(pollfd{m_ownerPidfd.Get(), POLLIN, 0});
        if (::poll(polled.data(), polled.size(), m_acceptor.PollTimeoutMs(kPollSliceMs)) < 0 &&
            errno != EINTR) {
            std::perror("platform-server: poll");
            return 1;
        }
        FollowOwner(polled.back().revents);
        for (std::size_t i = 0; i < polledClients.size(); ++i) {
            const short events = polled[i + 1].revents;
            Client* client = FindClient(polledClients[i]);
            if (events == 0 || client == nullptr) {
                continue;
            }
            const bool keep = (events & POLLOUT) != 0 ? client->Flush() : Serve(*client);
            if (!keep || (events & (POLLERR | POLLNVAL)) != 0) {
                Drop(polledClients[i]);
            }
        }
        if ((polled.front().revents & POLLIN) != 0) {
            AcceptAll();
        }
        for (const auto& service : m_services) {
            service->Turn();
        }
        if (HasClients()) {
            idleUntil.reset();
            continue;
        }
        if (EndedWithOwner() || !m_listener->StillInPlace()) {
            return 0;
        }
        if (!idleUntil) {
            idleUntil = IdleDeadline();
        }
        if (SteadyClock::now() >= *idleUntil) {
            return 0;
        }
    }
}

bool Server::HasClients() const {
    for (const auto& [id, client] : m_clients) {
        if (m_helper == 0 || client->GetAccount().pid != m_helper) {
            return true;
        }
    }
    return false;
}

void Server::FollowOwner(short ownerEvents) {
    if (!m_bOwned) {
        return;
    }
    if (!m_forceAt && (m_ownerPidfd.Get() < 0 || ownerEvents != 0)) {
        m_ownerPidfd = UniqueFd(); // also leaves the poll set, where an ended process stays readable
        m_forceAt = SteadyClock::now() + std::chrono::milliseconds(kOwnerGraceMs);
        for (const auto& service : m_services) {
            service->OwnerGone(false);
        }
        return;
    }
    if (m_forceAt && !m_bForced && SteadyClock::now() >= *m_forceAt) {
        m_bForced = true;
        for (const auto& service : m_services) {
            service->OwnerGone(true);
        }
    }
}

bool Server::EndedWithOwner() {
    if (!m_forceAt) {
        return false;
    }
    RemovePrefixFolder(m_ownedFolder);
    return true;
}

SteadyClock::time_point Server::IdleDeadline() {
    // The platform clock is read once, when the server becomes idle: reading it touches the
    // prefix, which may be on its way out.
    return SteadyClock::now() + std::chrono::nanoseconds(RealNsFor(kIdleExitMs * kNsPerMs));
}

void Server::AcceptAll() {
    for (;;) {
        UniqueFd socket = m_acceptor.Accept(SOCK_NONBLOCK);
        if (socket.Get() < 0) {
            return; // nobody else waits, or a pause for want of descriptors has begun
        }
        Account account;
        if (!PeerAccount(socket.Get(), m_administrators, &account)) {
            continue;
        }
        const ClientId id = m_nextClient++;
        m_clients.emplace(id, std::make_unique<Client>(id, std::move(socket), std::move(account)));
    }
}

bool Server::Serve(Client& client) {
    std::vector<std::uint8_t> bytes;
    std::vector<UniqueFd> fds; // a client has no reason to send any: they are closed unread
    for (int turn = 0; turn < kRequestsPerTurn && !client.HasQueued(); ++turn) {
        const PacketResult received = ReceivePacket(client.Descriptor(), &bytes, &fds);
        if (received == PacketResult::WouldBlock) {
            return true;
        }
        if (received != PacketResult::Ok || !client.Send(m_router.Dispatch(client, bytes))) {
            return false;
        }
    }
    return true;
}

void Server::Drop(ClientId id) {
    const auto found = m_clients.find(id);
    if (found == m_clients.end()) {
        return;
    }
    std::unique_ptr<Client> client = std::move(found->second);
    m_clients.erase(found);
    for (const auto& service : m_services) {
        service->ClientGone(id);
    }
}

} // namespace platform::server
