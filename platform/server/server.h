// The platform server of one prefix: one thread that polls the listening socket and every
// client, answers one request at a time, and lets services release what a client held when its
// connection closes. It ends once no client has been connected for kIdleExitMs of platform time
// (at the clock's speed when the last client left), or at once when nobody is connected and its
// socket file has gone with the prefix. A prefix made for one process's life (prefix_owner.h) is
// ended once that process has gone: its services are stopped, then killed after kOwnerGraceMs of
// real time, and when nobody is connected any more the folder is removed and the server ends.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/ipc/ipc_listener.h"
#include "platform/core/unique_fd.h"
#include "platform/server/accounts.h"
#include "platform/server/client.h"
#include "platform/server/listener.h"
#include "platform/server/request_router.h"
#include "platform/server/service.h"

namespace platform::server {

constexpr std::int64_t kIdleExitMs = 5000;
// Real time the services of a prefix whose owner has gone get to stop by themselves.
constexpr int kOwnerGraceMs = 2000;

class Server {
public:
    explicit Server(std::unique_ptr<Listener> listener);

    void AddService(std::unique_ptr<Service> service);
    // The prefix belongs to the process that ownerPidfd watches (invalid: it has gone already);
    // prefixFolder is removed once it has gone and nobody is connected.
    void EndWithOwner(UniqueFd ownerPidfd, std::string prefixFolder);

    // The process that helps the server (its watch of the bus): its connection does not keep the
    // server from ending when idle.
    void SetHelper(pid_t pid) { m_helper = pid; }

    // Serves until the server is idle; the process's exit code.
    int Run();

    // The connected client, or null; for services that push to clients.
    Client* FindClient(ClientId id);

private:
    void AcceptAll();
    // Reads and answers what the client sent; false when it has to go.
    bool Serve(Client& client);
    void Drop(ClientId id);
    static std::chrono::steady_clock::time_point IdleDeadline();
    // Whether a client other than the helper is connected.
    bool HasClients() const;
    // Looks at the owner's descriptor after a poll; tells the services when it has gone and when
    // the grace is over.
    void FollowOwner(short ownerEvents);
    // The prefix of a gone owner once nobody is connected: its folder removed.
    bool EndedWithOwner();

    std::unique_ptr<Listener> m_listener;
    ipc::Acceptor m_acceptor;
    const AdministratorGroups m_administrators;
    RequestRouter m_router;
    std::vector<std::unique_ptr<Service>> m_services;
    std::map<ClientId, std::unique_ptr<Client>> m_clients;
    ClientId m_nextClient = 1;
    // A prefix made for one process's life.
    bool m_bOwned = false;
    UniqueFd m_ownerPidfd;
    std::string m_ownedFolder;
    std::optional<std::chrono::steady_clock::time_point> m_forceAt; // set once the owner has gone
    bool m_bForced = false;
    pid_t m_helper = 0;
};

} // namespace platform::server
