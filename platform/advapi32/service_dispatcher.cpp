// The dispatcher of a service's process: its connection to the server, the controls queued to each service's
// handler, StartServiceCtrlDispatcherW and SetServiceStatus.
#include "platform/advapi32/service_dispatcher.h"

#include <poll.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/core/entry_guard.h"
#include "platform/core/event_fd.h"
#include "platform/core/prefix.h"
#include "platform/core/server_client/server_connection.h"
#include "platform/core/server_client/server_socket.h"
#include "platform/core/server_client/service_protocol.h"
#include "platform/kernel32/clock.h"
#include "platform/text/text_helpers.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

// How long the dispatcher's wait lasts before it looks at its state again.
constexpr int kPollSliceMs = 1000;
// How long the dispatcher lets a stopped service's main run on before it returns without it, on
// the platform clock.
constexpr std::int64_t kMainEndGraceNs = 2'000'000'000;
// Controls raised in the process and not yet handled; more are dropped.
constexpr std::size_t kLocalQueueLimit = 1024;

// One service of this process. The record's address doubles as its SERVICE_STATUS_HANDLE, so it
// must not move while the service is in use. Name, main and arguments are set before main starts;
// handler, context and the two flags change later, under the dispatcher's mutex.
struct RunningService {
    std::u16string name;
    LPSERVICE_MAIN_FUNCTIONW main = nullptr;
    std::vector<std::u16string> arguments;
    // Points into the strings of arguments, which must therefore not change once this is filled.
    std::vector<LPWSTR> argv;
    LPHANDLER_FUNCTION_EX handler = nullptr;
    LPVOID context = nullptr;
    // Set by a SERVICE_STOPPED report, whereas mainEnded is set when the main function returns.
    // Either can come first.
    bool stopped = false;
    bool mainEnded = false;
};

// A control raised inside the process. It owns its event data, so the data lives until the handler
// has returned.
struct LocalControl {
    RunningService* service;
    DWORD control;
    DWORD eventType;
    std::vector<std::uint8_t> data;
};

// Runs one service per call of Run, even when the table lists several. The calling thread becomes
// the control thread: it connects, starts the service's main on a second thread, then passes
// controls from the server and from the local queue to the handler until the service reports that
// it has stopped. Other threads reach it through Find, SetHandler, MarkStopped and Queue, which
// share state under m_mutex.
class Dispatcher {
public:
    static Dispatcher& Instance() {
        static auto* dispatcher = new Dispatcher; // lives as long as the handles it hands out
        return *dispatcher;
    }

    DWORD Run(const SERVICE_TABLE_ENTRYW* table);

    RunningService* Find(LPCWSTR name) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_service == nullptr) {
            return nullptr;
        }
        // With a single table entry any name matches, as the service may be installed under a name
        // that its code does not know.
        return name == nullptr || EqualsNoCase(std::u16string_view(name), m_service->name) || m_ownProcess
                   ? m_service.get()
                   : nullptr;
    }

    bool Knows(SERVICE_STATUS_HANDLE handle) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The handle is compared and never followed, so a foreign value does no harm. The null
        // test is needed because m_service is itself null before the first run.
        return handle != nullptr && reinterpret_cast<RunningService*>(handle) == m_service.get();
    }

    // Both are set under one lock so that Deliver cannot pair a new handler with an old context.
    void SetHandler(RunningService* service, LPHANDLER_FUNCTION_EX handler, LPVOID context) {
        std::lock_guard<std::mutex> lock(m_mutex);
        service->handler = handler;
        service->context = context;
    }

    void MarkStopped(RunningService* service) {
        std::lock_guard<std::mutex> lock(m_mutex);
        service->stopped = true;
        // Wakes Serve at once; otherwise it would notice the stop only when its poll times out, up
        // to 1000 ms later.
        m_wake->Add(1);
    }

    void Queue(RunningService* service, DWORD control, DWORD eventType, std::vector<std::uint8_t> data) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The comparison has to come first: service is followed only once it is known to be the
        // current record. Controls that fail a test are dropped without a report to the caller.
        if (service != m_service.get() || service->stopped || m_local.size() >= kLocalQueueLimit) {
            return;
        }
        m_local.push_back(LocalControl{service, control, eventType, std::move(data)});
        m_wake->Add(1);
    }

private:
    Dispatcher() = default;

    DWORD Connect(const SERVICE_TABLE_ENTRYW* table, std::shared_ptr<ServerConnection>* connection);
    void StartMain();
    // Serves controls until the service has stopped; false when the server went away.
    bool Serve(ServerConnection& connection);
    void HandlePush(const std::vector<std::uint8_t>& bytes);
    void HandleLocal();
    DWORD Deliver(RunningService* service, DWORD control, DWORD eventType, void* data);
    void AwaitMainEnd();

    std::mutex m_mutex; // everything below
    std::condition_variable m_mainEnded;
    bool m_active = false;
    bool m_ownProcess = true;
    std::unique_ptr<RunningService> m_service; // kept after it stopped: its handle stays harmless
    std::unique_ptr<EventFd> m_wake;
    std::deque<LocalControl> m_local;
    // Must be joined or detached before the next run assigns to it, since assigning over a
    // joinable std::thread ends the process. AwaitMainEnd sees to that.
    std::thread m_mainThread;
};

DWORD Dispatcher::Run(const SERVICE_TABLE_ENTRYW* table) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A main left running by the last run still uses its service's record.
        if (m_active || (m_service != nullptr && !m_service->mainEnded)) {
            return ERROR_SERVICE_ALREADY_RUNNING;
        }
        // Set under the same lock as the test, so two threads calling at once cannot both get past
        // it.
        m_active = true;
    }
    std::shared_ptr<ServerConnection> connection;
    DWORD result = Connect(table, &connection);
    if (result == ERROR_SUCCESS) {
        // Only after Connect has succeeded, because main may at once look up its service and
        // report a status, which needs the record and the wake descriptor.
        StartMain();
        const bool bServed = Serve(*connection);
        if (!bServed) {
            // The controller is gone (its server ended): nothing would stop the service any more,
            // and the process would end under its running main. It is told to stop, as a
            // controller that goes away stops its services.
            Deliver(m_service.get(), SERVICE_CONTROL_STOP, 0, nullptr);
        }
        result = bServed ? ERROR_SUCCESS : ERROR_FAILED_SERVICE_CONTROLLER_CONNECT;
        AwaitMainEnd();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // Controls still queued belong to the finished service and must not reach the next one. The
    // record itself stays, so late calls with its handle still find it.
    m_local.clear();
    m_active = false;
    return result;
}

DWORD Dispatcher::Connect(const SERVICE_TABLE_ENTRYW* table, std::shared_ptr<ServerConnection>* connection) {
    std::size_t entries = 0;
    // An entry with either field null ends the table, and entries behind it are not seen.
    while (table[entries].lpServiceName != nullptr && table[entries].lpServiceProc != nullptr) {
        ++entries;
    }
    if (entries == 0) {
        return ERROR_INVALID_PARAMETER;
    }
    DWORD error = ERROR_SUCCESS;
    *connection = ServerConnection::Connect(PrefixFolder(), &error);
    protocol::ServiceStartReply start;
    if (*connection == nullptr ||
        (*connection)->Call(protocol::ConnectServiceDispatcherRequest{}, &start) != ERROR_SUCCESS) {
        return ERROR_FAILED_SERVICE_CONTROLLER_CONNECT;
    }
    // An own-process service answers to whatever name it was installed under.
    const SERVICE_TABLE_ENTRYW* chosen = entries == 1 ? &table[0] : nullptr;
    // Needed for tables with several entries: the name the server sent selects one, without regard
    // to case, and the first match wins.
    for (std::size_t i = 0; chosen == nullptr && i < entries; ++i) {
        if (EqualsNoCase(std::u16string_view(table[i].lpServiceName), start.name)) {
            chosen = &table[i];
        }
    }
    if (chosen == nullptr) {
        return ERROR_SERVICE_NOT_IN_EXE;
    }
    auto service = std::make_unique<RunningService>();
    service->name = start.name;
    service->main = chosen->lpServiceProc;
    // Without start arguments main still gets one, the service's name, as is customary for the
    // first argument.
    service->arguments = start.arguments.empty() ? std::vector<std::u16string>{start.name} : start.arguments;
    for (std::u16string& argument : service->arguments) {
        service->argv.push_back(argument.data());
    }
    // The closing null is not counted: with one argument, argv has two elements and main is told
    // 1.
    service->argv.push_back(nullptr);
    auto wake = std::make_unique<EventFd>(0, false);
    // Checked before anything is published, so a failure leaves the dispatcher's earlier state
    // alone.
    if (!wake->IsValid()) {
        return wake->CreationError();
    }
    // Replacing m_service frees the last run's record. That is possible here because Run refuses
    // to start while that record's main is still running.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ownProcess = entries == 1;
    m_service = std::move(service);
    m_wake = std::move(wake);
    return ERROR_SUCCESS;
}

// The thread keeps a plain pointer to the record, which stays valid until mainEnded is set because
// no new run can replace it before then.
void Dispatcher::StartMain() {
    RunningService* service = m_service.get();
    m_mainThread = std::thread([this, service] {
        service->main(static_cast<DWORD>(service->arguments.size()), service->argv.data());
        // Taken after main has returned: main itself calls functions that lock this mutex.
        std::lock_guard<std::mutex> lock(m_mutex);
        service->mainEnded = true;
        m_mainEnded.notify_all();
    });
}

bool Dispatcher::Serve(ServerConnection& connection) {
    std::vector<std::uint8_t> bytes;
    std::vector<UniqueFd> fds;
    for (;;) {
        {
            // Checked before each wait, so a stop reported by main or by a handler ends the loop
            // without waiting for another event.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_service->stopped) {
                return true;
            }
        }
        pollfd polled[2] = {{connection.Descriptor(), POLLIN, 0}, {m_wake->Descriptor(), POLLIN, 0}};
        // A timeout and an interrupted wait are treated alike: go round and look at the state
        // again.
        if (::poll(polled, 2, kPollSliceMs) <= 0) {
            continue;
        }
        if (polled[1].revents != 0) {
            // The wake count is taken before the queue is emptied. A control queued in between
            // then raises it again and ends the next poll, whereas the reverse order could swallow
            // that signal.
            m_wake->Take();
            HandleLocal();
        }
        // Any event counts, a hangup included, so a closed connection reaches ReceivePacket and
        // ends the loop through its result.
        if (polled[0].revents == 0) {
            continue;
        }
        const PacketResult received = ReceivePacket(polled[0].fd, &bytes, &fds);
        if (received == PacketResult::WouldBlock) {
            continue;
        }
        if (received != PacketResult::Ok) {
            return false;
        }
        HandlePush(bytes);
    }
}

// Decodes one packet, delivers its control and reports the handler's result to the server.
// Incomplete packets and other kinds of push are ignored.
void Dispatcher::HandlePush(const std::vector<std::uint8_t>& bytes) {
    wire::Reader reader(bytes);
    protocol::PushKind kind{};
    protocol::ServiceControlPush push;
    reader(kind, push);
    if (!reader.Complete() || kind != protocol::PushKind::ServiceControl) {
        return;
    }
    RunningService* service = m_service.get();
    // Lives on this stack frame, so a handler that needs the session data after it returns must
    // copy it.
    WTSSESSION_NOTIFICATION session{sizeof(WTSSESSION_NOTIFICATION), push.sessionId};
    void* data = push.control == SERVICE_CONTROL_SESSIONCHANGE ? &session : nullptr;
    const DWORD result = Deliver(service, push.control, push.eventType, data);
    // Sequence 0 marks a control for which no answer is sent.
    if (push.sequence == 0) {
        return;
    }
    if (const std::shared_ptr<ServerConnection> server = ServerConnection::ForProcess()) {
        protocol::Done done;
        server->Call(protocol::ServiceControlDoneRequest{service->name, push.sequence, result}, &done);
    }
}

// Takes one control at a time and releases the lock for each delivery, so a handler may queue
// further controls, which this same loop then handles. Once the service has stopped, the rest stay
// undelivered and Run clears them.
void Dispatcher::HandleLocal() {
    for (;;) {
        LocalControl next{};
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_local.empty() || m_service->stopped) {
                return;
            }
            next = std::move(m_local.front());
            m_local.pop_front();
        }
        Deliver(next.service, next.control, next.eventType, next.data.empty() ? nullptr : next.data.data());
    }
}

DWORD Dispatcher::Deliver(RunningService* service, DWORD control, DWORD eventType, void* data) {
    LPHANDLER_FUNCTION_EX handler = nullptr;
    LPVOID context = nullptr;
    {
        // Only the copy is made under the lock. Handlers usually call SetServiceStatus, which
        // locks the same non-recursive mutex and would deadlock if it were still held during the
        // call.
        std::lock_guard<std::mutex> lock(m_mutex);
        handler = service->handler;
        context = service->context;
    }
    // The service has not registered a handler yet. The control is not kept for later; HandlePush
    // reports this code to the server.
    if (handler == nullptr) {
        return ERROR_CALL_NOT_IMPLEMENTED;
    }
    return handler(control, eventType, data, context);
}

// Waits up to 2 s on the platform clock, converted to real time by RealNsFor. The predicate also
// covers a main that ended before the wait began.
void Dispatcher::AwaitMainEnd() {
    std::unique_lock<std::mutex> lock(m_mutex);
    const bool ended = m_mainEnded.wait_for(lock, std::chrono::nanoseconds(RealNsFor(kMainEndGraceNs)),
                                            [this] { return m_service->mainEnded; });
    lock.unlock();
    if (ended) {
        m_mainThread.join();
    } else {
        m_mainThread.detach(); // a service main that goes on after its stop report
    }
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

} // namespace

bool IsServiceStatusHandle(SERVICE_STATUS_HANDLE handle) {
    return Dispatcher::Instance().Knows(handle);
}

// The handle is cast without a check here; Queue compares it with the current service before using
// it.
void QueueServiceControl(SERVICE_STATUS_HANDLE handle, DWORD control, DWORD eventType,
                         std::vector<std::uint8_t> eventData) {
    Dispatcher::Instance().Queue(reinterpret_cast<RunningService*>(handle), control, eventType,
                                 std::move(eventData));
}

} // namespace platform

using namespace platform;

// Blocks the calling thread until the service has stopped or the server is lost, and handlers run
// on this thread.
BOOL StartServiceCtrlDispatcherW(const SERVICE_TABLE_ENTRYW* lpServiceStartTable) {
    return GuardLastError(FALSE, [&]() -> BOOL {
        if (lpServiceStartTable == nullptr) {
            return Fail(ERROR_INVALID_PARAMETER);
        }
        const DWORD result = Dispatcher::Instance().Run(lpServiceStartTable);
        return result == ERROR_SUCCESS ? TRUE : Fail(result);
    });
}

SERVICE_STATUS_HANDLE RegisterServiceCtrlHandlerExW(LPCWSTR lpServiceName,
                                                    LPHANDLER_FUNCTION_EX lpHandlerProc, LPVOID lpContext) {
    return GuardLastError(static_cast<SERVICE_STATUS_HANDLE>(nullptr), [&]() -> SERVICE_STATUS_HANDLE {
        // A null handler is how Deliver recognizes that none is registered, so it cannot be
        // accepted here.
        if (lpHandlerProc == nullptr) {
            Fail(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        RunningService* service = Dispatcher::Instance().Find(lpServiceName);
        if (service == nullptr) {
            Fail(ERROR_SERVICE_DOES_NOT_EXIST);
            return nullptr;
        }
        // A repeated call replaces the earlier handler and context, and the handle stays the same.
        Dispatcher::Instance().SetHandler(service, lpHandlerProc, lpContext);
        return reinterpret_cast<SERVICE_STATUS_HANDLE>(service);
    });
}

BOOL SetServiceStatus(SERVICE_STATUS_HANDLE hServiceStatus, LPSERVICE_STATUS lpServiceStatus) {
    return GuardLastError(FALSE, [&]() -> BOOL {
        // Must come before the cast below, which is valid only for the address of the current
        // record.
        if (!IsServiceStatusHandle(hServiceStatus)) {
            return Fail(ERROR_INVALID_HANDLE);
        }
        // The states are numbered without gaps from SERVICE_STOPPED (1) to SERVICE_PAUSED (7), so
        // a range test covers them.
        if (lpServiceStatus == nullptr || lpServiceStatus->dwCurrentState < SERVICE_STOPPED ||
            lpServiceStatus->dwCurrentState > SERVICE_PAUSED) {
            return Fail(ERROR_INVALID_DATA);
        }
        auto* service = reinterpret_cast<RunningService*>(hServiceStatus);
        const std::shared_ptr<ServerConnection> server = ServerConnection::ForProcess();
        if (server == nullptr) {
            return FALSE;
        }
        const SERVICE_STATUS& status = *lpServiceStatus;
        protocol::Done done;
        const DWORD error = server->Call(
            protocol::SetServiceStatusRequest{service->name, status.dwCurrentState, status.dwControlsAccepted,
                                              status.dwWin32ExitCode, status.dwServiceSpecificExitCode,
                                              status.dwCheckPoint, status.dwWaitHint},
            &done);
        // The report goes to the server first, since marking the service stopped lets the
        // dispatcher return and the process may end soon after. It is marked even when the call
        // failed, so that the dispatcher does not go on serving a service that has finished.
        if (status.dwCurrentState == SERVICE_STOPPED) {
            Dispatcher::Instance().MarkStopped(service);
        }
        return error == ERROR_SUCCESS ? TRUE : Fail(error);
    });
}
