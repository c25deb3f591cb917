// ControlServer: listening on its socket, serving one peer at a time a line at a time (bounded
// lines), and the help text of the wire's commands.
#include "sim/wire/ControlServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sim/program/ControlChannel.h"
#include "sim/wire/UnixListener.h"
#include "sim/wire/WireFaults.h"

namespace simwire {
namespace {

// A line longer than any command is cut off there: the rest is dropped with it.
constexpr std::size_t kMaxLine = 4096;

// Writes the whole text, going on after short writes and interrupted calls. A result of zero
// counts as failure, as retrying it could loop forever.
bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t moved = ::write(fd, text.data() + done, text.size() - done);
        if (moved < 0 && errno == EINTR) {
            continue;
        }
        if (moved <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(moved);
    }
    return true;
}

} // namespace

// The pipe is made before the thread starts, because Serve polls its read end from the first
// round. If the pipe fails, the destructor finds no thread to join and just removes the socket's
// path.
std::unique_ptr<ControlServer> ControlServer::Listen(const std::string& path, Handler handler,
                                                     std::string* error) {
    platform::UniqueFd listener = ListenOnUnixSocket(path, 4, "control", error);
    if (listener.Get() < 0) {
        return nullptr;
    }
    std::unique_ptr<ControlServer> server(new ControlServer(path, std::move(listener), std::move(handler)));
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC) != 0) {
        *error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return nullptr;
    }
    server->m_wake[0] = platform::UniqueFd(wake[0]);
    server->m_wake[1] = platform::UniqueFd(wake[1]);
    // The raw pointer stays valid because the object lives on the heap and its destructor joins
    // the thread before any member goes.
    server->m_thread = std::thread([raw = server.get()] { raw->Serve(); });
    return server;
}

ControlServer::ControlServer(std::string path, platform::UniqueFd listener, Handler handler)
    : m_path(std::move(path)), m_listener(std::move(listener)), m_handler(std::move(handler)) {}

// The byte is never read, so the pipe stays readable: ServePeer returns on it, then Serve's next
// poll sees it and ends too. A command already in the handler finishes first, since the join waits
// for it.
ControlServer::~ControlServer() {
    if (m_thread.joinable()) {
        const char byte = 0;
        (void)!::write(m_wake[1].Get(), &byte, 1);
        m_thread.join();
    }
    ::unlink(m_path.c_str());
}

// The lock is held for the whole handler call, so a handler must not call Answer itself: the mutex
// is not recursive.
std::string ControlServer::Answer(const std::string& line) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_handler(line);
}

// Peers are served on this one thread, so a second one waits until the first has left. A failed
// accept just goes back to the poll.
void ControlServer::Serve() {
    for (;;) {
        pollfd entries[2] = {{m_listener.Get(), POLLIN, 0}, {m_wake[0].Get(), POLLIN, 0}};
        if (::poll(entries, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (entries[1].revents != 0) {
            return;
        }
        platform::UniqueFd peer(::accept4(m_listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (peer.Get() >= 0) {
            ServePeer(peer.Get());
        }
    }
}

// Serves the peer until it closes, an error comes or the server stops. The descriptor stays
// Serve's, which closes it afterwards.
void ControlServer::ServePeer(int peer) {
    std::string pending;
    char buffer[512];
    for (;;) {
        pollfd entries[2] = {{peer, POLLIN, 0}, {m_wake[0].Get(), POLLIN, 0}};
        if (::poll(entries, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // Checked before the read, so a stop wins over input that is already waiting.
        if (entries[1].revents != 0) {
            return;
        }
        const ssize_t got = ::read(peer, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // At the peer's end of input, a last line without its newline is dropped unanswered.
        if (got <= 0) {
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(got));
        std::size_t end;
        // One read may bring several lines or part of one: "a\nb\nc" answers two and keeps "c" for
        // the next read.
        while ((end = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            // An empty line, or a lone carriage return, gets no answer at all, not an empty one.
            if (line.empty()) {
                continue;
            }
            if (!WriteAll(peer, Answer(line) + "\n")) {
                return;
            }
        }
        if (pending.size() > kMaxLine) {
            pending.clear();
        }
    }
}

std::string WireCommandsHelp() {
    return scannersim::ControlChannel::Help() + WireFaults::Help();
}

} // namespace simwire
