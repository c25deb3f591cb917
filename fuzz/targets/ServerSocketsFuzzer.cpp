// The platform server's packet layer as connected clients reach it: a server of a folder of its
// own runs in this process on a thread of its own (its listener, the accounts of its peers, its
// poll loop and its object and class services), and each input drives up to three connections.
// A step names a connection (made on first use) and what it sends: a packet of the input's bytes,
// one with descriptors beside it (up to more than a packet may carry), a hello as a client sends
// it, or the end of the connection. The replies are read as they come; at the input's end every
// connection is shut and read to its end, which the server gives once it has dropped the client.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "fuzz/FuzzEnvironment.h"
#include "fuzz/FuzzInput.h"
#include "platform/core/ipc/ipc_packet.h"
#include "platform/core/ipc/wire_message.h"
#include "platform/core/prefix.h"
#include "platform/core/server_client/server_protocol.h"
#include "platform/core/server_client/server_socket.h"
#include "platform/core/unique_fd.h"
#include "platform/server/com_class_service.h"
#include "platform/server/listener.h"
#include "platform/server/object_service.h"
#include "platform/server/server.h"

namespace {

using namespace platform::server;

const fuzz::KeepsStateAcrossInputs kKeepsState;

constexpr std::size_t kMaxSteps = 64;
constexpr std::size_t kConnections = 3;
// A reply or the end of a connection comes as soon as the server's thread gets its turn: this is
// only the bound for a server that is stuck, which the fuzzer reports as a hang.
constexpr int kReplyWaitMs = 20000;

// Made before, and kept past, the handler that ends the server at exit.
const std::string& ServerFolder() {
    static const std::string* folder = [] {
        const std::filesystem::path path = std::filesystem::path(platform::PrefixFolder()) / "fuzz-server";
        std::error_code error;
        std::filesystem::create_directories(path, error);
        return new std::string(path.string());
    }();
    return *folder;
}

struct Running {
    std::atomic<bool> ended{true};
};

Running& ServerState() {
    static Running* running = new Running; // the server's thread may outlive static destruction
    return *running;
}

// At the process's end, before its prefix goes: the server's socket file is removed, which ends
// the server once nobody is connected, and its thread is given a moment to end.
void EndServer() {
    std::filesystem::path socket = std::filesystem::path(ServerFolder()) / platform::kServerSocketName;
    std::error_code error;
    std::filesystem::remove(socket, error);
    for (int waited = 0; waited < 200 && !ServerState().ended.load(); ++waited) {
        ::usleep(50000);
    }
}

// The server, started again when it ended for want of clients (between two runs of the fuzzer);
// false when it cannot serve.
bool ServerRunning() {
    Running* running = &ServerState();
    static const bool endsWithProcess = std::atexit(&EndServer) == 0;
    (void)endsWithProcess;
    if (!running->ended.load()) {
        return true;
    }
    std::unique_ptr<Listener> listener = Listener::Elect(ServerFolder());
    if (listener == nullptr) {
        return false;
    }
    auto* server = new Server(std::move(listener)); // the thread ends it
    server->AddService(std::make_unique<ObjectService>());
    server->AddService(std::make_unique<ComClassService>());
    running->ended = false;
    std::thread([server, running] {
        server->Run();
        delete server;
        running->ended = true;
    }).detach();
    return true;
}

// Reads every reply that waits; false once the server has closed the connection.
bool DrainReplies(int socket) {
    std::vector<std::uint8_t> bytes;
    std::vector<platform::UniqueFd> fds;
    for (;;) {
        const platform::PacketResult result = platform::ReceivePacket(socket, &bytes, &fds);
        if (result == platform::PacketResult::WouldBlock) {
            return true;
        }
        if (result != platform::PacketResult::Ok) {
            return false;
        }
    }
}

// Sends with up to `count` descriptors (of /dev/null) beside the bytes, more than a packet may
// carry included; waits for room while reading the replies that take it.
void Send(int socket, std::span<const std::uint8_t> bytes, std::size_t count) {
    std::vector<platform::UniqueFd> passed;
    std::vector<int> raw;
    for (std::size_t i = 0; i < count; ++i) {
        passed.emplace_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        raw.push_back(passed.back().Get());
    }
    iovec part{const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(8 * sizeof(int))] = {};
    if (!raw.empty()) {
        message.msg_control = control;
        message.msg_controllen = CMSG_SPACE(raw.size() * sizeof(int));
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(raw.size() * sizeof(int));
        std::memcpy(CMSG_DATA(header), raw.data(), raw.size() * sizeof(int));
    }
    for (int tries = 0; tries < 100; ++tries) {
        if (::sendmsg(socket, &message, MSG_DONTWAIT | MSG_NOSIGNAL) >= 0 ||
            (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            return;
        }
        pollfd ready{socket, POLLIN | POLLOUT, 0};
        ::poll(&ready, 1, kReplyWaitMs);
        if (!DrainReplies(socket)) {
            return;
        }
    }
}

// Shuts the client's end and reads until the server has dropped it.
void End(platform::UniqueFd& socket) {
    if (socket.Get() < 0) {
        return;
    }
    ::shutdown(socket.Get(), SHUT_WR);
    for (;;) {
        pollfd ready{socket.Get(), POLLIN, 0};
        if (::poll(&ready, 1, kReplyWaitMs) <= 0 || !DrainReplies(socket.Get())) {
            break;
        }
    }
    socket = platform::UniqueFd();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!ServerRunning()) {
        return 0;
    }
    fuzz::FuzzInput input(data, size);
    std::array<platform::UniqueFd, kConnections> connections;
    for (std::size_t steps = 0; steps < kMaxSteps && !input.Empty(); ++steps) {
        platform::UniqueFd& socket = connections[input.Byte() % kConnections];
        const std::uint8_t what = input.Byte();
        if (what % 4 == 3) {
            End(socket);
            continue;
        }
        if (socket.Get() < 0) {
            socket = platform::ConnectServerSocket(ServerFolder());
            if (socket.Get() < 0) {
                continue;
            }
        }
        if (what % 4 == 2) {
            platform::wire::Writer writer;
            writer(platform::protocol::HelloRequest::kKind,
                   platform::protocol::HelloRequest{input.Byte() * 1u});
            Send(socket.Get(), writer.Bytes(), 0);
        } else {
            const std::size_t count = what % 4 == 1 ? 1 + input.Byte() % 6 : 0;
            // Longer than a packet may be, now and then: the server must refuse it whole.
            const std::size_t extra = (input.Byte() & 0x80) != 0 ? platform::wire::kMaxMessageBytes : 0;
            std::vector<std::uint8_t> bytes;
            const auto chunk = input.Chunk();
            bytes.assign(chunk.begin(), chunk.end());
            bytes.resize(bytes.size() + extra, 0);
            Send(socket.Get(), bytes, count);
        }
        DrainReplies(socket.Get());
    }
    for (platform::UniqueFd& socket : connections) {
        End(socket);
    }
    return 0;
}
