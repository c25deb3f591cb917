// SocketAddress, socket time-outs, and ConnectSocket.
#include "platform/core/ipc/ipc_socket.h"

#include <fcntl.h>
#include <sys/time.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace platform::ipc {
namespace {

// Builds Unix socket addresses from a folder and a name, and connects to them with optional
// time-outs. A path too long for sun_path goes through /proc/self/fd and a descriptor of the
// folder, which the address object keeps open because the path works only while that number stays
// valid. If that fails too, the length is 0 and errno is ENAMETOOLONG.
bool SetPath(sockaddr_un& address, socklen_t& length, const std::string& path) {
    // The terminator needs a byte too: with the 108 bytes of Linux, 107 characters still fit.
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return true;
}

bool SetTimeout(int socket, int option, int ms) {
    // Zero or less leaves the socket's current time-out untouched and counts as success.
    if (ms <= 0) {
        return true;
    }
    // 1500 ms becomes 1 s and 500000 µs.
    const timeval limit{ms / 1000, (ms % 1000) * 1000};
    return ::setsockopt(socket, SOL_SOCKET, option, &limit, sizeof limit) == 0;
}

} // namespace

SocketAddress::SocketAddress(const std::string& folder, const char* name) {
    if (SetPath(m_address, m_length, folder + "/" + name)) {
        return;
    }
    m_folder = UniqueFd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (m_folder.Get() < 0 ||
        !SetPath(m_address, m_length, "/proc/self/fd/" + std::to_string(m_folder.Get()) + "/" + name)) {
        m_length = 0;
        errno = ENAMETOOLONG;
    }
}

bool SetSocketTimeouts(int socket, const SocketTimeouts& timeouts) {
    return SetTimeout(socket, SO_SNDTIMEO, timeouts.sendMs) &&
           SetTimeout(socket, SO_RCVTIMEO, timeouts.receiveMs);
}

UniqueFd ConnectSocket(const SocketAddress& address, int type, const SocketTimeouts& timeouts) {
    if (!address.Valid()) {
        return UniqueFd();
    }
    UniqueFd socket(::socket(AF_UNIX, type | SOCK_CLOEXEC, 0));
    // Set before connecting, because SO_SNDTIMEO also bounds a blocking connect.
    if (socket.Get() < 0 || !SetSocketTimeouts(socket.Get(), timeouts)) {
        return UniqueFd();
    }
    // A listening Unix socket takes the connection at once, or refuses it (EAGAIN for a full
    // backlog on a non-blocking socket).
    while (::connect(socket.Get(), address.Get(), address.Length()) != 0) {
        if (errno == EISCONN) {
            break; // an interrupted connect that went through meanwhile
        }
        if (errno != EINTR) {
            return UniqueFd();
        }
    }
    return socket;
}

} // namespace platform::ipc
