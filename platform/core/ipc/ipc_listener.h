// Listening sockets in the prefix, and taking their connections. Every server of the platform's
// processes (the platform server, a local COM server, a served USB device) listens and accepts
// through here, so that all of them answer a failed accept the same way.
//
// A connection that cannot be taken for want of descriptors or memory stays in the backlog, and
// the listener stays readable: trying again at once would spin. The acceptor instead leaves the
// listener out of its polls for a short pause, and then tries again; meanwhile other descriptors
// (a stop, the clients already served) are polled as before.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

#include "platform/core/ipc/ipc_socket.h"
#include "platform/core/unique_fd.h"

namespace platform::ipc {

// How long an acceptor that ran out of descriptors or memory leaves the backlog waiting.
inline constexpr std::chrono::milliseconds kAcceptPause{100};

// A new socket of the type (SOCK_STREAM or SOCK_SEQPACKET, with SOCK_NONBLOCK if wanted; always
// close-on-exec) bound at the address, its file given the mode, listening with the backlog.
// Invalid, with errno set, when a step fails; a socket file it bound is then removed again.
UniqueFd ListenSocket(const SocketAddress& address, int type, mode_t mode, int backlog);

class Acceptor {
public:
    using Clock = std::chrono::steady_clock;

    // The listener stays the caller's; it must outlive the acceptor.
    explicit Acceptor(int listener, std::chrono::milliseconds pause = kAcceptPause);

    // The next waiting connection (accept4 with the flags, SOCK_CLOEXEC always added), or
    // invalid: nobody waits (a non-blocking listener), the caller gave up meanwhile, or the
    // process is out of descriptors or memory, which starts a pause.
    UniqueFd Accept(int flags);

    // What to poll for POLLIN: the listener, or -1 (which poll skips) during a pause.
    int PollDescriptor() const;
    // A poll time-out that ends no later than the pause: longestMs (-1: none) outside one.
    int PollTimeoutMs(int longestMs) const;

    // How often accept has been called: a failed accept must not be retried at once, and this
    // is how that shows.
    std::uint64_t AcceptCalls() const { return m_acceptCalls.load(std::memory_order_relaxed); }

private:
    const int m_listener;
    const std::chrono::milliseconds m_pause;
    Clock::time_point m_pausedUntil{};
    std::atomic<std::uint64_t> m_acceptCalls{0};
};

// The loop of a server that accepts on a thread of its own: hands each connection to admit until
// the stop descriptor becomes readable (it is only polled, never read) or poll fails.
void RunAcceptLoop(Acceptor& acceptor, int stop, int acceptFlags, const std::function<void(UniqueFd)>& admit);

} // namespace platform::ipc
