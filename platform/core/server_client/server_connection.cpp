// ServerConnection: connecting and the handshake, one exchange at a time, the process's connection restarted
// when it broke, and abandoned in a forked child.
#include "platform/core/server_client/server_connection.h"

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>

#include "platform/core/prefix.h"
#include "platform/core/server_client/server_launch.h"
#include "platform/core/server_client/server_socket.h"

namespace platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Real time, not platform time: a server answers at once, and starting one takes what it takes
// whatever speed tests give the platform clock.
constexpr auto kAnswerTimeLimit = std::chrono::seconds(20);
constexpr auto kConnectTimeLimit = std::chrono::seconds(30);
// A server that was started but does not listen yet is started again after this long.
constexpr auto kRestartInterval = std::chrono::seconds(3);
constexpr DWORD kErrorRevisionMismatch = 1306;

// Waits for the socket to become ready for events; false when the deadline passed first or the
// socket failed.
bool PollUntil(int socket, short events, SteadyClock::time_point deadline) {
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd entry{socket, events, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 1000)));
        if (ready > 0) {
            return (entry.revents & events) != 0 || (entry.revents & POLLHUP) != 0;
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
    }
}

// The process's shared connection. After a fork the child makes a state of its own: the parent's
// may be locked by a thread the child does not have, and its socket is the parent's.
struct ProcessConnection {
    ProcessConnection(pid_t pid, ProcessConnection* parentState) : owner(pid), parent(parentState) {}

    const pid_t owner;
    ProcessConnection* const parent; // kept, never used: it may be locked
    std::mutex mutex;
    std::shared_ptr<ServerConnection> connection;
    std::uint64_t prefixGeneration = 0; // the prefix the connection serves
    std::atomic<ServerConnection*> current{nullptr};
};

std::atomic<ProcessConnection*> g_process{nullptr};

void AbandonInChild() {
    if (ProcessConnection* state = g_process.load(); state != nullptr) {
        if (ServerConnection* connection = state->current.load(); connection != nullptr) {
            connection->AbandonAfterFork();
        }
    }
}

ProcessConnection& CurrentProcess() {
    static const bool registered = [] { return ::pthread_atfork(nullptr, nullptr, AbandonInChild) == 0; }();
    (void)registered;
    const pid_t self = ::getpid();
    ProcessConnection* state = g_process.load();
    if (state != nullptr && state->owner == self) {
        return *state;
    }
    // The state of a parent, if any, is left behind as it is (never freed: it may be locked).
    auto* fresh = new ProcessConnection(self, state);
    if (g_process.compare_exchange_strong(state, fresh)) {
        return *fresh;
    }
    delete fresh;
    return *state;
}

} // namespace

ServerConnection::ServerConnection(UniqueFd socket) : m_owner(::getpid()), m_socket(socket.Release()) {}

ServerConnection::~ServerConnection() {
    if (const int socket = m_socket.exchange(-1); socket >= 0) {
        ::close(socket);
    }
}

void ServerConnection::AbandonAfterFork() {
    m_broken.store(true);
    if (const int socket = m_socket.exchange(-1); socket >= 0) {
        ::close(socket);
    }
}

DWORD ServerConnection::Exchange(const std::vector<std::uint8_t>& request, std::vector<std::uint8_t>* answer,
                                 std::vector<UniqueFd>* fds) {
    if (::getpid() != m_owner) {
        return ERROR_INVALID_HANDLE; // a parent's connection, inherited through fork
    }
    if (request.size() > wire::kMaxMessageBytes) {
        return ERROR_INVALID_PARAMETER;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    const int socket = m_socket.load();
    if (m_broken.load() || socket < 0) {
        return ERROR_BROKEN_PIPE;
    }
    const auto deadline = SteadyClock::now() + kAnswerTimeLimit;
    for (;;) {
        const PacketResult sent = SendPacket(socket, request, {});
        if (sent == PacketResult::Ok) {
            break;
        }
        if (sent != PacketResult::WouldBlock || !PollUntil(socket, POLLOUT, deadline)) {
            MarkBroken();
            return ERROR_BROKEN_PIPE;
        }
    }
    for (;;) {
        if (!PollUntil(socket, POLLIN, deadline)) {
            MarkBroken();
            return ERROR_BROKEN_PIPE;
        }
        const PacketResult received = ReceivePacket(socket, answer, fds);
        if (received == PacketResult::Ok) {
            return ERROR_SUCCESS;
        }
        if (received != PacketResult::WouldBlock) {
            MarkBroken();
            return ERROR_BROKEN_PIPE;
        }
    }
}

DWORD ServerConnection::Handshake() {
    protocol::HelloRequest::Reply reply;
    const DWORD error = Call(protocol::HelloRequest{}, &reply);
    if (error != ERROR_SUCCESS) {
        return error;
    }
    if (reply.version != protocol::kVersion) {
        MarkBroken();
        return kErrorRevisionMismatch;
    }
    m_serverProcessId = reply.serverProcessId;
    return ERROR_SUCCESS;
}

std::shared_ptr<ServerConnection> ServerConnection::Connect(const std::string& prefixFolder, DWORD* error) {
    const auto deadline = SteadyClock::now() + kConnectTimeLimit;
    std::optional<SteadyClock::time_point> lastStart;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        UniqueFd socket = ConnectServerSocket(prefixFolder);
        const int connectError = errno;
        if (socket.Get() >= 0) {
            auto connection = std::make_shared<ServerConnection>(std::move(socket));
            const DWORD handshake = connection->Handshake();
            if (handshake == ERROR_SUCCESS) {
                return connection;
            }
            if (handshake != ERROR_BROKEN_PIPE) {
                *error = handshake;
                return nullptr;
            }
            // A server that was just ending: another one takes its place below.
        } else if (connectError == EACCES || connectError == EPERM) {
            *error = ERROR_ACCESS_DENIED;
            return nullptr;
        } else if (connectError != ENOENT && connectError != ECONNREFUSED && connectError != EAGAIN) {
            *error = ERROR_BROKEN_PIPE;
            return nullptr;
        }
        const auto now = SteadyClock::now();
        if (now >= deadline) {
            *error = ERROR_BROKEN_PIPE;
            return nullptr;
        }
        if (connectError != EAGAIN && (!lastStart || now - *lastStart >= kRestartInterval)) {
            lastStart = now;
            if (::access(prefixFolder.c_str(), W_OK) != 0) {
                *error = ERROR_ACCESS_DENIED; // a server needs to make its socket there
                return nullptr;
            }
            if (!StartServer(prefixFolder)) {
                *error = ERROR_BROKEN_PIPE;
                return nullptr;
            }
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

std::shared_ptr<ServerConnection> ServerConnection::ForProcess() {
    ProcessConnection& state = CurrentProcess();
    std::lock_guard<std::mutex> lock(state.mutex);
    // A process pointed at another prefix (a test's fresh one) talks to that prefix's server.
    const std::uint64_t generation = PrefixGeneration();
    if (state.connection != nullptr && !state.connection->Broken() && state.prefixGeneration == generation) {
        return state.connection;
    }
    DWORD error = ERROR_SUCCESS;
    std::shared_ptr<ServerConnection> connection = Connect(PrefixFolder(), &error);
    if (connection == nullptr) {
        SetLastError(error);
        return nullptr;
    }
    state.connection = connection;
    state.prefixGeneration = generation;
    state.current.store(connection.get());
    return connection;
}

} // namespace platform
