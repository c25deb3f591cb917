// ListenSocket, the Acceptor that pauses when the process is out of descriptors, and RunAcceptLoop.
#include "platform/core/ipc/ipc_listener.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

namespace platform::ipc {
namespace {

bool OutOfResources(int error) {
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

// The path of a bound address, as the file system reaches it (the long form included).
std::string BoundPath(const SocketAddress& address) {
    const auto* unix = reinterpret_cast<const sockaddr_un*>(address.Get());
    return std::string(unix->sun_path, ::strnlen(unix->sun_path, sizeof unix->sun_path));
}

} // namespace

UniqueFd ListenSocket(const SocketAddress& address, int type, mode_t mode, int backlog) {
    if (!address.Valid()) {
        return UniqueFd();
    }
    UniqueFd socket(::socket(AF_UNIX, type | SOCK_CLOEXEC, 0));
    if (socket.Get() < 0 || ::bind(socket.Get(), address.Get(), address.Length()) != 0) {
        return UniqueFd();
    }
    const std::string path = BoundPath(address);
    if (::chmod(path.c_str(), mode) != 0 || ::listen(socket.Get(), backlog) != 0) {
        const int error = errno;
        ::unlink(path.c_str());
        errno = error;
        return UniqueFd();
    }
    return socket;
}

Acceptor::Acceptor(int listener, std::chrono::milliseconds pause) : m_listener(listener), m_pause(pause) {}

UniqueFd Acceptor::Accept(int flags) {
    m_acceptCalls.fetch_add(1, std::memory_order_relaxed);
    UniqueFd socket(::accept4(m_listener, nullptr, nullptr, flags | SOCK_CLOEXEC));
    if (socket.Get() < 0 && OutOfResources(errno)) {
        m_pausedUntil = Clock::now() + m_pause;
    }
    return socket;
}

int Acceptor::PollDescriptor() const {
    return Clock::now() >= m_pausedUntil ? m_listener : -1;
}

int Acceptor::PollTimeoutMs(int longestMs) const {
    const auto left = m_pausedUntil - Clock::now();
    if (left <= Clock::duration::zero()) {
        return longestMs;
    }
    // Rounded up, so that the poll does not end just before the pause does and find it running.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    const int pauseMs = ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
    return longestMs < 0 || pauseMs < longestMs ? pauseMs : longestMs;
}

void RunAcceptLoop(Acceptor& acceptor, int stop, int acceptFlags,
                   const std::function<void(UniqueFd)>& admit) {
    for (;;) {
        pollfd fds[2] = {{stop, POLLIN, 0}, {acceptor.PollDescriptor(), POLLIN, 0}};
        if (::poll(fds, 2, acceptor.PollTimeoutMs(-1)) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (fds[0].revents != 0) {
            return;
        }
        if ((fds[1].revents & (POLLERR | POLLNVAL)) != 0) {
            return; // a listener that broke takes no more connections
        }
        if ((fds[1].revents & POLLIN) == 0) {
            continue; // the pause is over
        }
        UniqueFd socket = acceptor.Accept(acceptFlags);
        if (socket.Get() >= 0) {
            admit(std::move(socket));
        }
    }
}

} // namespace platform::ipc
