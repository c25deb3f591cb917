// Listener: taking the server lock, listening on the server socket, and giving both up.
#include "platform/server/listener.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/core/ipc/ipc_listener.h"
#include "platform/core/ipc/ipc_socket.h"
#include "platform/core/server_client/server_socket.h"

namespace platform::server {
namespace {

constexpr char kLockName[] = "server.lock";
// How long a server started meanwhile waits for the lock before it gives up.
constexpr auto kElectionTimeLimit = std::chrono::seconds(10);
constexpr int kBacklog = 128;

bool TakeLock(int lock, const std::string& prefixFolder) {
    const auto deadline = std::chrono::steady_clock::now() + kElectionTimeLimit;
    for (;;) {
        if (::flock(lock, LOCK_EX | LOCK_NB) == 0) {
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            std::perror("platform-server: server lock");
            return false;
        }
        if (ConnectServerSocket(prefixFolder).Get() >= 0) {
            return false; // another server answers
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            std::fprintf(stderr, "platform-server: the server lock stayed taken\n");
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace

Listener::Listener(UniqueFd lock, UniqueFd folder, UniqueFd socket, dev_t device, ino_t inode)
    : m_lock(std::move(lock)), m_folder(std::move(folder)), m_socket(std::move(socket)), m_device(device),
      m_inode(inode) {}

std::unique_ptr<Listener> Listener::Elect(const std::string& prefixFolder) {
    UniqueFd folder(::open(prefixFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() < 0) {
        std::perror("platform-server: prefix");
        return nullptr;
    }
    // Read-only, so that a lock file that another user's server made still serves.
    UniqueFd lock(::openat(folder.Get(), kLockName, O_RDONLY | O_CREAT | O_CLOEXEC, 0644));
    if (lock.Get() < 0 || !TakeLock(lock.Get(), prefixFolder)) {
        return nullptr;
    }
    // A socket file left behind by a server that did not end cleanly.
    ::unlinkat(folder.Get(), kServerSocketName, 0);
    const ipc::SocketAddress address(prefixFolder, kServerSocketName);
    UniqueFd socket = ipc::ListenSocket(address, SOCK_SEQPACKET | SOCK_NONBLOCK, 0666, kBacklog);
    struct stat st {};
    if (socket.Get() < 0 || ::fstatat(folder.Get(), kServerSocketName, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        std::perror("platform-server: socket");
        ::unlinkat(folder.Get(), kServerSocketName, 0);
        return nullptr;
    }
    return std::unique_ptr<Listener>(
        new Listener(std::move(lock), std::move(folder), std::move(socket), st.st_dev, st.st_ino));
}

Listener::~Listener() {
    // Refuse newcomers first, then clear the file, and only then give up the lock.
    m_socket = UniqueFd();
    if (StillInPlace()) {
        ::unlinkat(m_folder.Get(), kServerSocketName, 0);
    }
    m_lock = UniqueFd();
}

bool Listener::StillInPlace() const {
    struct stat st {};
    return ::fstatat(m_folder.Get(), kServerSocketName, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           st.st_dev == m_device && st.st_ino == m_inode;
}

} // namespace platform::server
