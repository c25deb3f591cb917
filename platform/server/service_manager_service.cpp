// ServiceManagerService: installing, deleting, starting and controlling services, the dispatchers that
// connect, the status they report, and the answers kept for callers.
#include "platform/server/service_manager_service.h"

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "platform/advapi32/service_database.h"
#include "platform/kernel32/process/child_reaper.h"
#include "platform/server/server.h"
#include "platform/server/service_process.h"
#include "platform/winapi/services.h"

namespace platform::server {
namespace {

// Answers kept per service for callers that have not fetched them yet; older ones are dropped.
constexpr std::uint32_t kKeptAnswers = 64;
// What the manager reports while a fresh process gets going.
constexpr std::uint32_t kStartWaitHintMs = 2000;

// The type is a bit mask, so other flags set beside either of these two bits do not matter. Start
// refuses a type with neither, such as a driver's, with ERROR_NOT_SUPPORTED.
bool IsProcessService(DWORD type) {
    return (type & (SERVICE_WIN32_OWN_PROCESS | SERVICE_WIN32_SHARE_PROCESS)) != 0;
}

// The accepted-controls bit a control needs; 0 for those every running service takes.
DWORD AcceptanceNeeded(DWORD control) {
    // Control tests the result against the controlsAccepted the service last reported and skips
    // the test on 0. Pause and continue share one bit, as do the four net-bind controls, so a
    // service takes or refuses each group as a whole.
    switch (control) {
    case SERVICE_CONTROL_STOP:
        return SERVICE_ACCEPT_STOP;
    case SERVICE_CONTROL_PAUSE:
    case SERVICE_CONTROL_CONTINUE:
        return SERVICE_ACCEPT_PAUSE_CONTINUE;
    case SERVICE_CONTROL_PARAMCHANGE:
        return SERVICE_ACCEPT_PARAMCHANGE;
    case SERVICE_CONTROL_NETBINDADD:
    case SERVICE_CONTROL_NETBINDREMOVE:
    case SERVICE_CONTROL_NETBINDENABLE:
    case SERVICE_CONTROL_NETBINDDISABLE:
        return SERVICE_ACCEPT_NETBINDCHANGE;
    default:
        return 0; // interrogate, the service's own controls
    }
}

// Controls that change what the service does, not only ask it.
bool IsManagingControl(DWORD control) {
    // Control asks MayManage only for these. Interrogate and the codes from
    // SERVICE_CONTROL_USER_FIRST up go through without that check.
    return control != SERVICE_CONTROL_INTERROGATE && control < SERVICE_CONTROL_USER_FIRST;
}

// Two closed ranges. Power events and session changes lie in the gap between them, so a caller
// cannot send them as controls; they reach services through Raise.
bool IsSendableControl(DWORD control) {
    return (control >= SERVICE_CONTROL_STOP && control <= SERVICE_CONTROL_NETBINDDISABLE) ||
           (control >= SERVICE_CONTROL_USER_FIRST && control <= SERVICE_CONTROL_USER_LAST);
}

// A pidfd becomes readable once its process has ended, even before it is reaped. The zero timeout
// keeps the server's thread from waiting, and a failed poll (-1) counts as not ended.
bool HasEnded(int pidfd) {
    pollfd entry{pidfd, POLLIN, 0};
    return ::poll(&entry, 1, 0) > 0;
}

} // namespace

// Each handler's return value is the request's result, and replies are filled in place. The
// handlers capture this, so the service must live as long as the router may call them.
void ServiceManagerService::Register(RequestRouter& router) {
    using namespace protocol;
    router.On<InstallServiceRequest>(
        [this](Client& client, const InstallServiceRequest& request, Done&, std::vector<UniqueFd>&) {
            return Install(client, request.name);
        });
    router.On<DeleteServiceRequest>([this](Client& client, const DeleteServiceRequest& request, Done&,
                                           std::vector<UniqueFd>&) { return Delete(client, request.name); });
    // The client is not passed on: Start does not depend on who asks, because the account the
    // process runs as comes from the account book.
    router.On<StartServiceRequest>([this](Client&, const StartServiceRequest& request, Done&,
                                          std::vector<UniqueFd>&) { return Start(request); });
    router.On<QueryServiceStatusRequest>([this](Client&, const QueryServiceStatusRequest& request,
                                                ServiceStatusReply& reply, std::vector<UniqueFd>&) {
        if (const DWORD invalid = CheckServiceName(request.name); invalid != ERROR_SUCCESS) {
            return invalid;
        }
        // Find rather than a plain map lookup, so that a process that died unannounced already
        // reads as stopped here.
        const Instance* instance = Find(request.name);
        reply = instance != nullptr ? instance->status : ServiceStatusReply{};
        // The database is not consulted: a valid name that has not run since the server started
        // reads as stopped, whether or not it is installed.
        if (instance == nullptr) {
            reply.state = SERVICE_STOPPED;
        }
        return ERROR_SUCCESS;
    });
    router.On<ControlServiceRequest>(
        [this](Client& client, const ControlServiceRequest& request, ControlServiceRequest::Reply& reply,
               std::vector<UniqueFd>&) { return Control(client, request, reply); });
    router.On<ServiceControlOutcomeRequest>(
        [this](Client&, const ServiceControlOutcomeRequest& request,
               ServiceControlOutcomeRequest::Reply& reply,
               std::vector<UniqueFd>&) { return Outcome(request, reply); });
    router.On<ConnectServiceDispatcherRequest>(
        [this](Client& client, const ConnectServiceDispatcherRequest&, ServiceStartReply& reply,
               std::vector<UniqueFd>&) { return ConnectDispatcher(client, reply); });
    router.On<SetServiceStatusRequest>([this](Client& client, const SetServiceStatusRequest& request, Done&,
                                              std::vector<UniqueFd>&) { return SetStatus(client, request); });
    router.On<ServiceControlDoneRequest>(
        [this](Client& client, const ServiceControlDoneRequest& request, Done&, std::vector<UniqueFd>&) {
            return ControlDone(client, request);
        });
    router.On<RaiseSystemEventRequest>(
        [this](Client& client, const RaiseSystemEventRequest& request, RaiseSystemEventRequest::Reply& reply,
               std::vector<UniqueFd>&) { return Raise(client, request, reply); });
}

// Does not write the service's key, which must already exist. What it adds is the uid of the
// asking connection in the account book, without which Start refuses the service.
DWORD ServiceManagerService::Install(const Client& client, const std::u16string& name) {
    if (const DWORD invalid = CheckServiceName(name); invalid != ERROR_SUCCESS) {
        return invalid;
    }
    if (!ServiceKeyExists(name)) {
        return ERROR_SERVICE_DOES_NOT_EXIST;
    }
    // A service deleted while running still occupies its name, so it cannot be installed again
    // until it has stopped.
    if (const Instance* instance = Find(name);
        instance != nullptr && instance->deleted && instance->status.state != SERVICE_STOPPED) {
        return ERROR_SERVICE_MARKED_FOR_DELETE;
    }
    // Another account's service is not taken over by writing its key again.
    if (m_accounts.Find(name) && !MayManage(client, name)) {
        return ERROR_SERVICE_EXISTS;
    }
    // An administrator or the local system may get here for a service noted under another account;
    // its own uid then replaces the old one, and later starts use it.
    return m_accounts.Note(name, client.GetAccount().uid) ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

// Deleting a name the book does not know succeeds: the permission check is skipped and Forget has
// nothing to erase.
DWORD ServiceManagerService::Delete(const Client& client, const std::u16string& name) {
    if (const DWORD invalid = CheckServiceName(name); invalid != ERROR_SUCCESS) {
        return invalid;
    }
    if (m_accounts.Find(name) && !MayManage(client, name)) {
        return ERROR_ACCESS_DENIED;
    }
    // A stopped instance goes at once. One still running is only marked, and ClientGone removes it
    // when a connection closes after it has stopped.
    if (Instance* instance = Find(name)) {
        if (instance->status.state == SERVICE_STOPPED) {
            // Needed before the erase, because a service that reported its stop may still have a
            // live process; destroying its pidfd here would leave the child with nobody to reap
            // it.
            LetGo(*instance);
            m_instances.erase(FoldServiceName(name));
        } else {
            instance->deleted = true;
        }
    }
    return m_accounts.Forget(name) ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

DWORD ServiceManagerService::Start(const protocol::StartServiceRequest& request) {
    if (const DWORD invalid = CheckServiceName(request.name); invalid != ERROR_SUCCESS) {
        return invalid;
    }
    // Only the start type, the service type and the image path are taken from the registry; the
    // account comes from the book below.
    ServiceConfig config;
    if (const DWORD unread = ReadServiceConfig(request.name, &config); unread != ERROR_SUCCESS) {
        return unread;
    }
    if (config.startType == SERVICE_DISABLED) {
        return ERROR_SERVICE_DISABLED;
    }
    if (!IsProcessService(config.type)) {
        return ERROR_NOT_SUPPORTED;
    }
    // Find marks a crashed service as stopped first, so it can be started again instead of being
    // reported as already running.
    if (const Instance* running = Find(request.name);
        running != nullptr && running->status.state != SERVICE_STOPPED) {
        return running->deleted ? ERROR_SERVICE_MARKED_FOR_DELETE : ERROR_SERVICE_ALREADY_RUNNING;
    }
    const std::optional<uid_t> account = m_accounts.Find(request.name);
    if (!account) {
        return ERROR_SERVICE_LOGON_FAILED; // installed behind the server's back: no account it trusts
    }
    // The process is started before the instance is touched, so a failure leaves the previous
    // run's status and answers as they were.
    StartedProcess started;
    if (const DWORD failed = StartServiceProcess(config.imagePath, *account, m_prefixFolder, &started);
        failed != ERROR_SUCCESS) {
        return failed;
    }
    Instance& instance = m_instances[FoldServiceName(request.name)];
    // Must precede the new pid and pidfd: overwriting them first would lose the old process before
    // the reaper had it.
    LetGo(instance); // a copy that reported its stop and has not ended yet
    instance.name = request.name;
    instance.arguments.assign(1, request.name);
    instance.arguments.insert(instance.arguments.end(), request.arguments.begin(), request.arguments.end());
    instance.pid = started.pid;
    instance.pidfd = std::move(started.pidfd);
    // No dispatcher together with SERVICE_START_PENDING is the state in which ConnectDispatcher
    // recognises the new process.
    instance.dispatcher = 0;
    instance.deleted = false;
    instance.answers.clear();
    // Sequences go on counting across runs. If the last run ended with nextSequence at 6,
    // oldestOpen becomes 6, so a caller still asking for 4 is told the service is not active and
    // cannot receive an answer of the new run.
    instance.oldestOpen = instance.nextSequence;
    instance.status = protocol::ServiceStatusReply{};
    instance.status.state = SERVICE_START_PENDING;
    instance.status.waitHint = kStartWaitHintMs;
    instance.status.processId = static_cast<std::uint32_t>(started.pid);
    return ERROR_SUCCESS;
}

// Does not wait for the service. The caller gets a sequence number and asks Outcome with it, while
// the service's answer arrives separately through ControlDone.
DWORD ServiceManagerService::Control(const Client& client, const protocol::ControlServiceRequest& request,
                                     protocol::ControlServiceRequest::Reply& reply) {
    if (const DWORD invalid = CheckServiceName(request.name); invalid != ERROR_SUCCESS) {
        return invalid;
    }
    if (!IsSendableControl(request.control)) {
        return ERROR_INVALID_PARAMETER;
    }
    if (IsManagingControl(request.control) && !MayManage(client, request.name)) {
        return ERROR_ACCESS_DENIED;
    }
    Instance* instance = Find(request.name);
    if (instance == nullptr || instance->status.state == SERVICE_STOPPED) {
        return ERROR_SERVICE_NOT_ACTIVE;
    }
    const DWORD state = instance->status.state;
    // The dispatcher is tested besides the state because SetStatus goes by process id alone, so a
    // reported state does not prove that there is a connection to push to.
    if (state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING || instance->dispatcher == 0) {
        return ERROR_SERVICE_CANNOT_ACCEPT_CTRL;
    }
    // For example, a service that accepts only SERVICE_ACCEPT_STOP (1) is sent a pause, which
    // needs SERVICE_ACCEPT_PAUSE_CONTINUE (2): 1 & 2 is 0, so the control is refused.
    const DWORD needed = AcceptanceNeeded(request.control);
    if (needed != 0 && (instance->status.controlsAccepted & needed) == 0) {
        return ERROR_INVALID_SERVICE_CONTROL;
    }
    // Taken before the push, so a push that fails uses the number up and the next control gets a
    // higher one.
    const std::uint32_t sequence = instance->nextSequence++;
    if (!Push(*instance, protocol::ServiceControlPush{instance->name, sequence, request.control, 0, 0})) {
        return ERROR_SERVICE_CANNOT_ACCEPT_CTRL;
    }
    reply.sequence = sequence;
    return ERROR_SUCCESS;
}

void ServiceManagerService::OwnerGone(bool bForce) {
    for (auto& [name, instance] : m_instances) {
        // Instances already handed to the reaper have no pidfd, and ended processes need neither a
        // stop nor a kill.
        if (instance.pidfd.Get() < 0 || HasEnded(instance.pidfd.Get())) {
            continue;
        }
        // The kill goes through the pidfd, so it cannot hit another process that was given the
        // same pid. The polite round pushes the stop without looking at controlsAccepted, and
        // passes over services that have no dispatcher or are already stopping.
        if (bForce) {
            ::syscall(SYS_pidfd_send_signal, instance.pidfd.Get(), SIGKILL, nullptr, 0);
        } else if (instance.dispatcher != 0 && instance.status.state != SERVICE_STOP_PENDING) {
            Push(instance, protocol::ServiceControlPush{instance.name, instance.nextSequence++,
                                                        SERVICE_CONTROL_STOP, 0, 0});
        }
    }
}

// Meant to be asked repeatedly: success with done unset means that the handler has not answered
// yet.
DWORD ServiceManagerService::Outcome(const protocol::ServiceControlOutcomeRequest& request,
                                     protocol::ServiceControlOutcomeRequest::Reply& reply) {
    if (const DWORD invalid = CheckServiceName(request.name); invalid != ERROR_SUCCESS) {
        return invalid;
    }
    Instance* instance = Find(request.name);
    if (instance == nullptr) {
        reply.done = true;
        reply.result = ERROR_SERVICE_NOT_ACTIVE;
        reply.status.state = SERVICE_STOPPED;
        return ERROR_SUCCESS;
    }
    reply.status = instance->status;
    const auto answer = instance->answers.find(request.sequence);
    // The stored answer is looked up first, so one that arrived before the process went is still
    // delivered, once. Otherwise the sequence must be open: with oldestOpen 3 and nextSequence 8,
    // 2 was dropped and 8 never given out, so both end as not active, while 5 stays pending as
    // long as the dispatcher is connected.
    if (answer != instance->answers.end()) {
        reply.done = true;
        reply.result = answer->second;
        instance->answers.erase(answer);
    } else if (instance->dispatcher == 0 || request.sequence < instance->oldestOpen ||
               request.sequence >= instance->nextSequence) {
        // The process went without answering, or the answer was never asked for in time.
        reply.done = true;
        reply.result = ERROR_SERVICE_NOT_ACTIVE;
    }
    return ERROR_SUCCESS;
}

// The request names no service: the process is recognised by the pid in its connection's
// credentials, and learns from the reply which service it is and its arguments. An instance that
// already has a dispatcher is passed over, so a second connection cannot replace the first.
DWORD ServiceManagerService::ConnectDispatcher(const Client& client, protocol::ServiceStartReply& reply) {
    for (auto& [folded, instance] : m_instances) {
        if (instance.pid == client.GetAccount().pid && instance.pidfd.Get() >= 0 &&
            instance.dispatcher == 0 && instance.status.state == SERVICE_START_PENDING) {
            instance.dispatcher = client.Id();
            instance.status.dispatched = true;
            reply.name = instance.name;
            reply.arguments = instance.arguments;
            return ERROR_SUCCESS;
        }
    }
    return ERROR_FAILED_SERVICE_CONTROLLER_CONNECT; // not a process the manager started
}

DWORD ServiceManagerService::SetStatus(const Client& client,
                                       const protocol::SetServiceStatusRequest& request) {
    // Ownership goes by process id, not by the dispatcher's connection, so another connection of
    // the same process may report too.
    Instance* instance = OwnedBy(client, request.name);
    if (instance == nullptr || instance->status.state == SERVICE_STOPPED) {
        return ERROR_INVALID_HANDLE; // a stopped service's handle is spent
    }
    // The states run from SERVICE_STOPPED (1) to SERVICE_PAUSED (7), so 0 and 8 are both refused.
    if (request.state < SERVICE_STOPPED || request.state > SERVICE_PAUSED) {
        return ERROR_INVALID_DATA;
    }
    // The process id and the dispatched flag are the server's own knowledge and are carried over;
    // the rest is replaced by what the service reports.
    const bool dispatched = instance->status.dispatched;
    instance->status = protocol::ServiceStatusReply{
        request.state,      request.controlsAccepted, request.win32ExitCode,      request.specificExitCode,
        request.checkPoint, request.waitHint,         instance->status.processId, dispatched};
    // The state is already stopped by now, so MarkStopped keeps the reported exit codes and only
    // clears the accepted controls and the process id.
    if (request.state == SERVICE_STOPPED) {
        MarkStopped(*instance, request.win32ExitCode);
    }
    return ERROR_SUCCESS;
}

DWORD ServiceManagerService::ControlDone(const Client& client,
                                         const protocol::ServiceControlDoneRequest& request) {
    Instance* instance = OwnedBy(client, request.name);
    if (instance == nullptr) {
        return ERROR_INVALID_HANDLE;
    }
    // Events are pushed with sequence 0 and oldestOpen is never below 1, so their answers end here
    // and are not stored.
    if (request.sequence < instance->oldestOpen || request.sequence >= instance->nextSequence) {
        return ERROR_SUCCESS; // an event's answer, or one nobody waits for any more
    }
    instance->answers[request.sequence] = request.result;
    // The map is ordered by sequence, so the lowest goes first. With 1 to 65 all answered and
    // unfetched, 1 is dropped and oldestOpen becomes 2, which lets Outcome finish a late question
    // about 1 instead of leaving it pending.
    while (instance->answers.size() > kKeptAnswers) {
        instance->oldestOpen = instance->answers.begin()->first + 1;
        instance->answers.erase(instance->answers.begin());
    }
    return ERROR_SUCCESS;
}

DWORD ServiceManagerService::Raise(const Client& client, const protocol::RaiseSystemEventRequest& request,
                                   protocol::RaiseSystemEventRequest::Reply& reply) {
    if (!client.GetAccount().administrator && !client.GetAccount().IsLocalSystem()) {
        return ERROR_ACCESS_DENIED;
    }
    DWORD accept = 0;
    if (request.control == SERVICE_CONTROL_POWEREVENT) {
        accept = SERVICE_ACCEPT_POWEREVENT;
    } else if (request.control == SERVICE_CONTROL_SESSIONCHANGE) {
        accept = SERVICE_ACCEPT_SESSIONCHANGE;
    } else {
        return ERROR_INVALID_PARAMETER;
    }
    // Find may change an instance but does not erase it, so calling it inside this loop keeps the
    // iteration valid.
    for (auto& [folded, instance] : m_instances) {
        Find(instance.name); // notices a process that has died
        if (instance.dispatcher == 0 || instance.status.state == SERVICE_STOPPED ||
            (instance.status.controlsAccepted & accept) == 0) {
            continue;
        }
        if (Push(instance, protocol::ServiceControlPush{instance.name, 0, request.control, request.eventType,
                                                        request.sessionId})) {
            // Counts the services the event was sent to, not those whose handlers took it.
            ++reply.services;
        }
    }
    return ERROR_SUCCESS;
}

// Runs for every connection that closes, not only dispatchers', so each call also sweeps out
// deleted services that have stopped in the meantime.
void ServiceManagerService::ClientGone(ClientId client) {
    for (auto it = m_instances.begin(); it != m_instances.end();) {
        Instance& instance = it->second;
        if (instance.dispatcher == client) {
            // Must come before LetGo and the test below: a deleted service whose dispatcher has
            // just gone counts as stopped and is erased in this same pass.
            MarkStopped(instance, ERROR_PROCESS_ABORTED);
            LetGo(instance);
        }
        if (instance.deleted && instance.status.state == SERVICE_STOPPED) {
            LetGo(instance);
            it = m_instances.erase(it);
        } else {
            ++it;
        }
    }
}

// Deaths are noticed here, on lookup. The entry stays in the map even when the process is gone, so
// the pointer holds until Delete or ClientGone erases it.
ServiceManagerService::Instance* ServiceManagerService::Find(const std::u16string& name) {
    const auto found = m_instances.find(FoldServiceName(name));
    if (found == m_instances.end()) {
        return nullptr;
    }
    Instance& instance = found->second;
    if (instance.pidfd.Get() >= 0 && HasEnded(instance.pidfd.Get())) {
        MarkStopped(instance, ERROR_PROCESS_ABORTED);
        LetGo(instance);
    }
    return &instance;
}

ServiceManagerService::Instance* ServiceManagerService::OwnedBy(const Client& client,
                                                                const std::u16string& name) {
    Instance* instance = Find(name);
    // LetGo sets the pid to 0, so an instance without a process belongs to nobody, even if a
    // connection's pid were to read 0.
    if (instance == nullptr || instance->pid == 0 || instance->pid != client.GetAccount().pid) {
        return nullptr;
    }
    return instance;
}

void ServiceManagerService::MarkStopped(Instance& instance, DWORD exitCode) {
    // A stop the service reported itself wins: if it gave exit code 5 and its process then ends,
    // ERROR_PROCESS_ABORTED does not replace the 5. Any other state is reset whole, so no old
    // checkpoint or wait hint remains.
    if (instance.status.state != SERVICE_STOPPED) {
        // Whether the process reached its dispatcher stays known until the next start.
        const bool dispatched = instance.status.dispatched;
        instance.status = protocol::ServiceStatusReply{};
        instance.status.state = SERVICE_STOPPED;
        instance.status.win32ExitCode = exitCode;
        instance.status.dispatched = dispatched;
    }
    instance.status.controlsAccepted = 0;
    instance.status.processId = 0;
}

// Can be called repeatedly: once the pidfd is released, a further call hands nothing over. It
// leaves the status alone, so a caller that finds the process dead calls MarkStopped as well.
void ServiceManagerService::LetGo(Instance& instance) {
    instance.dispatcher = 0;
    if (instance.pidfd.Get() >= 0) {
        // The reaper collects it once it has ended, which it has or is about to.
        AdoptEndingChild(instance.pid, instance.pidfd.Release());
    }
    // Cleared last, because the reaper is given the pid together with the descriptor.
    instance.pid = 0;
}

bool ServiceManagerService::MayManage(const Client& client, const std::u16string& name) const {
    const Account& account = client.GetAccount();
    if (account.administrator || account.IsLocalSystem()) {
        return true;
    }
    // A name missing from the book gives false for an ordinary account, which is why Install and
    // Delete first check that the name is noted.
    const std::optional<uid_t> owner = m_accounts.Find(name);
    return owner && *owner == account.uid;
}

bool ServiceManagerService::Push(Instance& instance, const protocol::ServiceControlPush& push) {
    // Looked up by id for each push instead of keeping a pointer, so a connection that has gone
    // yields null and the caller gets false.
    Client* dispatcher = m_server.FindClient(instance.dispatcher);
    if (dispatcher == nullptr) {
        return false;
    }
    wire::Writer writer;
    // The kind is written ahead of the content, and the packet carries no descriptors.
    writer(protocol::PushKind::ServiceControl, push);
    return dispatcher->Send(Packet{writer.Bytes(), {}});
}

} // namespace platform::server
