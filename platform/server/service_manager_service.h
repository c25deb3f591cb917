// The service control manager: starts services from the database (service_database.h) as the
// accounts the server saw install them (service_account_book.h), keeps each running service's
// status as its process reports it, and sends controls, power events and session changes to its
// dispatcher. A service's process is known by the process id the server started it with, checked
// against the credentials of every connection that speaks for it; one that dies, or whose
// dispatcher's connection closes, reads as stopped.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/core/server_client/service_protocol.h"
#include "platform/core/unique_fd.h"
#include "platform/server/service.h"
#include "platform/server/service_account_book.h"

namespace platform::server {

class Server;

class ServiceManagerService final : public Service {
public:
    // prefixFolder: the prefix's real path, which the services' processes are given.
    ServiceManagerService(Server& server, std::string prefixFolder)
        : m_server(server), m_prefixFolder(std::move(prefixFolder)) {}

    void Register(RequestRouter& router) override;
    void ClientGone(ClientId client) override;
    // Every running service is sent the stop control; with bForce, every process still running
    // is killed.
    void OwnerGone(bool bForce) override;

private:
    // A service that has run during the server's life.
    struct Instance {
        std::u16string name;
        std::vector<std::u16string> arguments; // the name first
        pid_t pid = 0;
        UniqueFd pidfd; // while the server still has the process to watch and reap
        ClientId dispatcher = 0;
        bool deleted = false;
        protocol::ServiceStatusReply status;
        std::uint32_t nextSequence = 1;
        std::map<std::uint32_t, std::uint32_t> answers; // control sequence -> handler's answer
        std::uint32_t oldestOpen = 1;                   // sequences below have been answered or dropped
    };

    DWORD Install(const Client& client, const std::u16string& name);
    DWORD Delete(const Client& client, const std::u16string& name);
    DWORD Start(const protocol::StartServiceRequest& request);
    DWORD Control(const Client& client, const protocol::ControlServiceRequest& request,
                  protocol::ControlServiceRequest::Reply& reply);
    DWORD Outcome(const protocol::ServiceControlOutcomeRequest& request,
                  protocol::ServiceControlOutcomeRequest::Reply& reply);
    DWORD ConnectDispatcher(const Client& client, protocol::ServiceStartReply& reply);
    DWORD SetStatus(const Client& client, const protocol::SetServiceStatusRequest& request);
    DWORD ControlDone(const Client& client, const protocol::ServiceControlDoneRequest& request);
    DWORD Raise(const Client& client, const protocol::RaiseSystemEventRequest& request,
                protocol::RaiseSystemEventRequest::Reply& reply);

    // The instance of the name, its process's death noticed; null when it has not run.
    Instance* Find(const std::u16string& name);
    // The instance that the client's process runs; null when it runs none of that name.
    Instance* OwnedBy(const Client& client, const std::u16string& name);
    // Marks the instance stopped (exitCode when it had not said so itself). A service that reported
    // its stop keeps its process and dispatcher until they go, so the answer to the control that
    // stopped it still arrives.
    void MarkStopped(Instance& instance, DWORD exitCode);
    // Forgets the instance's dispatcher and hands its process to the reaper.
    void LetGo(Instance& instance);
    // Whether the client may stop, pause or reconfigure the service: an administrator, or the
    // service's own account.
    bool MayManage(const Client& client, const std::u16string& name) const;
    bool Push(Instance& instance, const protocol::ServiceControlPush& push);

    Server& m_server;
    const std::string m_prefixFolder;
    ServiceAccountBook m_accounts;
    std::map<std::u16string, Instance> m_instances; // by folded name
};

} // namespace platform::server
