// LocalServerEndpoint: listening, a reader thread per connection, the queue of requests run on the main
// thread, and the connections' ends.
#include "platform/ole32/remote/local_server_endpoint.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <system_error>
#include <thread>

#include "platform/core/ipc/ipc_listener.h"
#include "platform/core/ipc/ipc_socket.h"
#include "platform/kernel32/process/threads.h"
#include "platform/ole32/com_errors.h"
#include "platform/user32/messages.h"

namespace platform {
namespace {

// The message that runs the next request on the main thread.
constexpr UINT kRunRequestMessage = WM_USER + 0x4C53;
constexpr int kBacklog = 64;
// Requests waiting for the main thread, of all clients together; a closing connection is always
// queued, so that its objects are released.
constexpr std::size_t kMaxQueuedRequests = 10000;
// How long a stop waits, in real time, for the readers of the shut-down connections to end; they
// end at once, this bounds only a host that does not schedule them.
constexpr auto kReaderStopTimeout = std::chrono::seconds(5);

// The process's endpoints: the one that serves, and stopped ones whose main thread has still to
// run what their closed connections left.
struct Endpoints {
    std::mutex mutex;
    std::shared_ptr<LocalServerEndpoint> current;
    std::vector<std::shared_ptr<LocalServerEndpoint>> draining;
};

Endpoints& ProcessEndpoints() {
    static auto* endpoints = new Endpoints; // reader threads may outlive static destruction
    return *endpoints;
}

} // namespace

std::shared_ptr<LocalServerEndpoint> LocalServerEndpoint::ForProcess(HRESULT* error) {
    Endpoints& endpoints = ProcessEndpoints();
    std::lock_guard lock(endpoints.mutex);
    if (endpoints.current != nullptr) {
        return endpoints.current;
    }
    std::shared_ptr<LocalServerEndpoint> endpoint(new LocalServerEndpoint);
    if (const HRESULT hr = endpoint->Start(); FAILED(hr)) {
        *error = hr;
        return nullptr;
    }
    endpoints.current = endpoint;
    return endpoint;
}

void LocalServerEndpoint::StopForProcess() {
    Endpoints& endpoints = ProcessEndpoints();
    std::shared_ptr<LocalServerEndpoint> endpoint;
    {
        // Under the lock: the next endpoint binds the same path only once this one let it go.
        std::lock_guard lock(endpoints.mutex);
        endpoint = std::move(endpoints.current);
        endpoints.current = nullptr;
        if (endpoint == nullptr) {
            return;
        }
        endpoint->StopListening();
    }
    endpoint->EndConnections();
    if (GetCurrentThreadId() == endpoint->m_mainThread) {
        endpoint->RunClosings();
        DestroyWindow(endpoint->m_window);
        return;
    }
    // The main thread runs the releases when it next dispatches messages.
    std::lock_guard lock(endpoints.mutex);
    if (!endpoint->Drained()) {
        endpoints.draining.push_back(std::move(endpoint));
    }
}

LocalServerEndpoint::~LocalServerEndpoint() {
    m_stop.Add(1);
    if (m_acceptThread.joinable()) {
        m_acceptThread.join();
    }
}

HRESULT LocalServerEndpoint::Start() {
    if (!m_stop.IsValid()) {
        return HRESULT_FROM_WIN32(m_stop.CreationError());
    }
    const std::string folder = EndpointFolder();
    const std::string name = std::to_string(::getpid()) + ".sock";
    m_path = folder + "/" + name;
    const ipc::SocketAddress address(folder, name.c_str());
    if (!address.Valid()) {
        return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    }
    ::unlink(m_path.c_str()); // an endpoint left by an earlier process of the same id
    m_listener = ipc::ListenSocket(address, SOCK_STREAM, 0666, kBacklog);
    if (m_listener.Get() < 0) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            return E_OUTOFMEMORY;
        }
        return errno == EACCES ? E_ACCESSDENIED : HRESULT_FROM_WIN32(ERROR_CANTWRITE);
    }
    m_window = CreateMessageWindow(&WindowProcedure);
    if (m_window == nullptr) {
        return HRESULT_FROM_WIN32(GetLastError());
    }
    m_mainThread = GetCurrentThreadId();
    try {
        m_acceptThread = std::thread([this] { AcceptConnections(); });
    } catch (const std::system_error&) {
        DestroyWindow(m_window);
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

void LocalServerEndpoint::AcceptConnections() {
    ipc::Acceptor acceptor(m_listener.Get());
    ipc::RunAcceptLoop(acceptor, m_stop.Descriptor(), 0,
                       [this](UniqueFd socket) { Admit(std::move(socket)); });
}

void LocalServerEndpoint::Admit(UniqueFd socket) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(socket.Get(), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
        return; // a caller the kernel cannot name is not served
    }
    SetChannelSendTimeout(socket.Get());
    auto channel = std::make_shared<Channel>();
    channel->id = m_nextChannel++;
    channel->socket = std::move(socket);
    channel->processId = credentials.pid;
    channel->userId = credentials.uid;
    std::lock_guard lock(m_channelsMutex);
    if (m_stopping) {
        return;
    }
    try {
        std::thread([self = shared_from_this(), channel] { self->ReadRequests(channel); }).detach();
    } catch (const std::system_error&) {
        return; // closing the connection is the whole answer
    }
    m_channels.emplace(channel->id, channel);
}

void LocalServerEndpoint::ReadRequests(const std::shared_ptr<Channel>& channel) {
    std::vector<std::uint8_t> frame;
    while (ReceiveFrame(channel->socket.Get(), &frame) && !frame.empty()) {
        if (!Queue(Task{channel, std::move(frame)})) {
            break; // a client that floods the main thread is cut off
        }
        frame.clear();
    }
    ::shutdown(channel->socket.Get(), SHUT_RDWR);
    Queue(Task{channel, {}});
    std::lock_guard lock(m_channelsMutex);
    m_channels.erase(channel->id);
    m_readerEnded.notify_all();
}

void LocalServerEndpoint::StopListening() {
    m_stop.Add(1);
    if (m_acceptThread.joinable()) {
        m_acceptThread.join();
    }
    m_listener = UniqueFd();
    ::unlink(m_path.c_str());
}

void LocalServerEndpoint::EndConnections() {
    std::unique_lock lock(m_channelsMutex);
    m_stopping = true;
    for (const auto& [id, channel] : m_channels) {
        ::shutdown(channel->socket.Get(), SHUT_RDWR);
    }
    m_readerEnded.wait_for(lock, kReaderStopTimeout, [this] { return m_channels.empty(); });
    std::lock_guard queueLock(m_queueMutex);
    m_stopped = true;
}

void LocalServerEndpoint::RunClosings() {
    for (;;) {
        Task task;
        {
            std::lock_guard lock(m_queueMutex);
            if (m_tasks.empty()) {
                return;
            }
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        if (task.frame.empty()) {
            m_exports.ReleaseChannel(task.channel->id);
        }
    }
}

bool LocalServerEndpoint::Drained() {
    std::lock_guard lock(m_queueMutex);
    return m_stopped && m_tasks.empty();
}

bool LocalServerEndpoint::Queue(Task task) {
    std::lock_guard lock(m_queueMutex);
    const bool closing = task.frame.empty();
    if (!closing && (m_stopped || m_tasks.size() >= kMaxQueuedRequests)) {
        return false;
    }
    m_tasks.push_back(std::move(task));
    if (m_posted >= m_tasks.size()) {
        return true;
    }
    if (PostMessageW(m_window, kRunRequestMessage, 0, 0)) {
        ++m_posted;
        return true;
    }
    // A full message queue is made up for when the main thread runs the next request. A main
    // thread that has ended (its window went with it) runs nothing more: its clients are cut off
    // rather than left waiting.
    if (GetLastError() == ERROR_INVALID_WINDOW_HANDLE && !closing) {
        m_tasks.pop_back();
        return false;
    }
    return true;
}

LRESULT CALLBACK LocalServerEndpoint::WindowProcedure(HWND window, UINT message, WPARAM, LPARAM) {
    if (message != kRunRequestMessage) {
        return 0;
    }
    Endpoints& endpoints = ProcessEndpoints();
    std::shared_ptr<LocalServerEndpoint> endpoint;
    {
        std::lock_guard lock(endpoints.mutex);
        if (endpoints.current != nullptr && endpoints.current->m_window == window) {
            endpoint = endpoints.current;
        }
        for (const auto& stopped : endpoints.draining) {
            if (stopped->m_window == window) {
                endpoint = stopped;
            }
        }
    }
    if (endpoint == nullptr) {
        return 0;
    }
    endpoint->RunOne();
    if (endpoint->Drained()) {
        std::lock_guard lock(endpoints.mutex);
        std::erase(endpoints.draining, endpoint);
    }
    return 0;
}

void LocalServerEndpoint::RunOne() {
    Task task;
    bool stopped = false;
    {
        std::lock_guard lock(m_queueMutex);
        if (m_posted > 0) {
            --m_posted;
        }
        if (m_tasks.empty()) {
            return;
        }
        task = std::move(m_tasks.front());
        m_tasks.pop_front();
        stopped = m_stopped;
    }
    if (task.frame.empty()) {
        m_exports.ReleaseChannel(task.channel->id);
    } else if (!stopped) {
        Serve(task.channel, task.frame);
    }
    std::lock_guard lock(m_queueMutex);
    if (m_posted < m_tasks.size() && PostMessageW(m_window, kRunRequestMessage, 0, 0)) {
        ++m_posted;
    }
}

void LocalServerEndpoint::Serve(const std::shared_ptr<Channel>& shared,
                                const std::vector<std::uint8_t>& frame) {
    Channel& channel = *shared;
    // A deferred answer keeps the connection (and so its descriptor) until it is sent.
    DeferredAnswer::Sender send = [shared](const std::vector<std::uint8_t>& answer) {
        std::lock_guard lock(shared->sendMutex);
        if (SendFrame(shared->socket.Get(), answer)) {
            return true;
        }
        ::shutdown(shared->socket.Get(), SHUT_RDWR);
        return false;
    };
    const ChannelReply reply = m_requests.Serve(
        ChannelPeer{channel.id, channel.processId, channel.userId, channel.socket.Get(), std::move(send)},
        frame);
    switch (reply.action) {
    case ChannelReply::Action::None:
        return;
    case ChannelReply::Action::Answer: {
        std::lock_guard lock(channel.sendMutex);
        if (!SendFrame(channel.socket.Get(), reply.frame)) {
            // A client that stopped reading: its connection goes, and its objects with it.
            ::shutdown(channel.socket.Get(), SHUT_RDWR);
        }
        return;
    }
    case ChannelReply::Action::HangUp:
        ::shutdown(channel.socket.Get(), SHUT_RDWR);
        return;
    }
}

} // namespace platform
