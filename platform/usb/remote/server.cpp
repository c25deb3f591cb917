// UsbRemoteServer: listening under the lock file, admitting a peer of the same user or root into a
// session; and ServeUsbBackend and StopServingUsbBackend over the process's servers.
#include "platform/usb/remote/server.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>

#include <cerrno>
#include <mutex>

#include "platform/core/ipc/ipc_listener.h"
#include "platform/core/ipc/ipc_socket.h"
#include "platform/core/win32_error.h"
#include "platform/text/unicode.h"
#include "platform/usb/remote/link.h"
#include "platform/usb/remote/protocol.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

constexpr int kListenBacklog = 16;

// Another user's process must not reach the device: only the serving user and root get in.
bool IsAdmittedPeer(int socket) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer) {
        return false;
    }
    return peer.uid == ::geteuid() || peer.uid == 0;
}

// The servers of this process. Never destroyed: a backend may still be served when main returns.
struct ServedDevices {
    std::mutex mutex;
    std::vector<std::unique_ptr<UsbRemoteServer>> servers;
};

ServedDevices& Served() {
    static ServedDevices* served = new ServedDevices;
    return *served;
}

} // namespace

UsbRemoteServer::UsbRemoteServer(std::u16string devicePath, std::shared_ptr<UsbBackend> backend)
    : m_devicePath(std::move(devicePath)), m_backend(std::move(backend)) {}

std::unique_ptr<UsbRemoteServer> UsbRemoteServer::Start(std::u16string devicePath,
                                                        std::shared_ptr<UsbBackend> backend) {
    std::unique_ptr<UsbRemoteServer> server(new UsbRemoteServer(std::move(devicePath), std::move(backend)));
    if (!server->m_stop.IsValid()) {
        SetLastError(server->m_stop.CreationError());
        return nullptr;
    }
    const DWORD error = server->Listen();
    if (error != 0) {
        SetLastError(error);
        return nullptr;
    }
    try {
        server->m_acceptThread = std::thread([raw = server.get()] { raw->AcceptLoop(); });
    } catch (const std::system_error&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return server;
}

UsbRemoteServer::~UsbRemoteServer() {
    m_stop.Add(1);
    if (m_acceptThread.joinable()) {
        m_acceptThread.join();
    }
    m_sessions.clear(); // each session ends on the stop descriptor and undoes its client's work
    if (m_listener.Get() >= 0) {
        // Still holding the lock, the socket file is certainly ours.
        ::unlink(m_socketPath.c_str());
    }
}

DWORD UsbRemoteServer::Listen() {
    const std::string folder = usb_remote::SocketFolder();
    if (folder.empty()) {
        return Win32ErrorFromErrno(errno);
    }
    const std::string name = usb_remote::SocketName(m_devicePath);
    m_socketPath = folder + "/" + name;
    // The lock lives as long as this server, and dies with its process: a second server of the
    // path, in any process, fails here, and a dead one leaves nothing that blocks the next.
    m_lock = UniqueFd(::open((m_socketPath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (m_lock.Get() < 0) {
        return Win32ErrorFromErrno(errno);
    }
    if (::flock(m_lock.Get(), LOCK_EX | LOCK_NB) != 0) {
        return errno == EWOULDBLOCK ? ERROR_ALREADY_EXISTS : Win32ErrorFromErrno(errno);
    }
    ::unlink(m_socketPath.c_str()); // a dead server's socket
    const ipc::SocketAddress address(folder, name.c_str());
    UniqueFd listener = ipc::ListenSocket(address, SOCK_STREAM, 0600, kListenBacklog);
    if (listener.Get() < 0) {
        return Win32ErrorFromErrno(errno);
    }
    m_listener = std::move(listener);
    return 0;
}

void UsbRemoteServer::AcceptLoop() {
    ipc::Acceptor acceptor(m_listener.Get());
    ipc::RunAcceptLoop(acceptor, m_stop.Descriptor(), 0,
                       [this](UniqueFd socket) { Admit(std::move(socket)); });
}

void UsbRemoteServer::Admit(UniqueFd socket) {
    if (!IsAdmittedPeer(socket.Get()) || !usb_remote::SetLinkTimeouts(socket.Get())) {
        return; // closing the connection is the whole answer
    }
    std::erase_if(m_sessions,
                  [](const std::unique_ptr<UsbRemoteSession>& session) { return session->IsFinished(); });
    if (m_sessions.size() >= usb_remote::kMaxConnections) {
        return;
    }
    auto session =
        std::make_unique<UsbRemoteSession>(std::move(socket), m_devicePath, m_backend, m_stop.Descriptor());
    if (session->Start()) {
        m_sessions.push_back(std::move(session));
    }
}

bool ServeUsbBackend(std::u16string_view devicePath, std::shared_ptr<UsbBackend> backend) {
    if (devicePath.empty() || backend == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    ServedDevices& served = Served();
    std::lock_guard<std::mutex> lock(served.mutex);
    for (const auto& server : served.servers) {
        if (EqualsNoCase(server->DevicePath(), devicePath)) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return false;
        }
    }
    std::unique_ptr<UsbRemoteServer> server =
        UsbRemoteServer::Start(std::u16string(devicePath), std::move(backend));
    if (server == nullptr) {
        return false;
    }
    served.servers.push_back(std::move(server));
    return true;
}

bool StopServingUsbBackend(std::u16string_view devicePath) {
    std::unique_ptr<UsbRemoteServer> stopped;
    {
        ServedDevices& served = Served();
        std::lock_guard<std::mutex> lock(served.mutex);
        for (auto it = served.servers.begin(); it != served.servers.end(); ++it) {
            if (EqualsNoCase((*it)->DevicePath(), devicePath)) {
                stopped = std::move(*it);
                served.servers.erase(it);
                break;
            }
        }
    }
    if (stopped == nullptr) {
        SetLastError(ERROR_NOT_FOUND);
        return false;
    }
    stopped.reset(); // outside the lock: the sessions may take a moment to end
    return true;
}

} // namespace platform
