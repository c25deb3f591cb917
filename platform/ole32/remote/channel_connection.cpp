// ChannelConnection: the connections by endpoint, requests sent and their answers awaited, the reader thread,
// and a broken connection.
#include "platform/ole32/remote/channel_connection.h"

#include <sys/socket.h>

#include <map>

#include "platform/core/ipc/ipc_socket.h"
#include "platform/ole32/com_errors.h"

namespace platform {
namespace {

// Shares live connections by endpoint and matches answers to requests by call number. Request
// registers a PendingCall, sends its frame and sleeps until the reader thread fills that call in
// and wakes it. A failed read or request send ends in Break, which marks the connection dead for
// good; the next ToEndpoint opens a new one. m_mutex guards the pending calls and the broken flag,
// while m_sendMutex keeps frames from mixing on the socket.
struct ConnectionTable {
    std::mutex mutex;
    std::map<std::string, std::weak_ptr<ChannelConnection>> connections;
};

ConnectionTable& Connections() {
    static ConnectionTable* table = new ConnectionTable; // proxies may outlive static destruction
    return *table;
}

// Splits at the last slash: "/run/p/srv" becomes directory "/run/p" and name "srv". Without a
// slash the result is an empty descriptor, which ToEndpoint reports as an unavailable server.
UniqueFd ConnectEndpoint(const std::string& endpoint) {
    const std::size_t slash = endpoint.rfind('/');
    if (slash == std::string::npos) {
        return UniqueFd();
    }
    const std::string name = endpoint.substr(slash + 1);
    return ipc::ConnectSocket(ipc::SocketAddress(endpoint.substr(0, slash), name.c_str()), SOCK_STREAM,
                              kChannelTimeouts);
}

} // namespace

std::shared_ptr<ChannelConnection> ChannelConnection::ToEndpoint(const std::string& endpoint,
                                                                 HRESULT* error) {
    ConnectionTable& table = Connections();
    // Held across the connect, so two threads asking for the same endpoint share one connection;
    // callers for other endpoints wait meanwhile.
    std::lock_guard lock(table.mutex);
    if (auto existing = table.connections[endpoint].lock(); existing != nullptr && !existing->Broken()) {
        return existing;
    }
    UniqueFd socket = ConnectEndpoint(endpoint);
    if (socket.Get() < 0) {
        *error = HRESULT_RPC_S_SERVER_UNAVAILABLE;
        return nullptr;
    }
    auto connection = std::make_shared<ChannelConnection>(std::move(socket));
    table.connections[endpoint] = connection;
    // Also sweeps the empty entries that operator[] leaves behind when a connect fails.
    std::erase_if(table.connections, [](const auto& entry) { return entry.second.expired(); });
    return connection;
}

ChannelConnection::ChannelConnection(UniqueFd socket) : m_socket(std::move(socket)) {
    m_reader = std::thread([this] { ReadAnswers(); });
}

ChannelConnection::ChannelConnection(UniqueFd socket, CallerReads) : m_socket(std::move(socket)) {}

// The shutdown must come before the join: it ends the reader's blocking receive. A connection made
// with CallerReads has no thread to join.
ChannelConnection::~ChannelConnection() {
    ::shutdown(m_socket.Get(), SHUT_RDWR);
    if (m_reader.joinable()) {
        m_reader.join();
    }
}

bool ChannelConnection::Broken() {
    std::lock_guard lock(m_mutex);
    return m_broken;
}

HRESULT ChannelConnection::Request(ChannelKind kind, std::uint64_t object, const GUID& iid,
                                   std::uint32_t slot, const std::vector<std::uint8_t>& body,
                                   std::vector<std::uint8_t>* answer) {
    PendingCall pending;
    std::uint64_t call = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_broken) {
            return HRESULT_RPC_S_SERVER_UNAVAILABLE;
        }
        call = m_nextCall++;
        // Registered before sending, because the answer may arrive before SendFrame returns. The
        // map points into this stack frame, so the entry must be erased under the lock before
        // returning.
        m_pending.emplace(call, &pending);
    }
    bool sent = false;
    {
        std::lock_guard lock(m_sendMutex);
        sent = SendFrame(m_socket.Get(),
                         EncodeRequest(ChannelRequestHeader{kind, call, object, iid, slot}, body));
    }
    if (!sent) {
        Break();
    }
    std::unique_lock lock(m_mutex);
    m_answered.wait(lock, [&] { return pending.answered || m_broken; });
    m_pending.erase(call);
    // An answer that arrived before the break still counts, so this tests the call and not
    // m_broken.
    if (!pending.answered) {
        return HRESULT_RPC_S_SERVER_UNAVAILABLE;
    }
    *answer = std::move(pending.body);
    return pending.status;
}

void ChannelConnection::Notify(ChannelKind kind, std::uint64_t object,
                               const std::vector<std::uint8_t>& body) {
    if (Broken()) {
        return;
    }
    std::lock_guard lock(m_sendMutex);
    if (!SendFrame(m_socket.Get(), EncodeRequest(ChannelRequestHeader{kind, 0, object, GUID{}, 0}, body))) {
        ::shutdown(m_socket.Get(), SHUT_RDWR); // the reader sees it and breaks the connection
    }
}

// May run twice, from a failed send and then from the reader; the repeat changes nothing.
void ChannelConnection::Break() {
    ::shutdown(m_socket.Get(), SHUT_RDWR);
    std::lock_guard lock(m_mutex);
    m_broken = true;
    m_answered.notify_all();
}

void ChannelConnection::ReadAnswers() {
    std::vector<std::uint8_t> frame;
    while (ReceiveFrame(m_socket.Get(), &frame)) {
        ChannelAnswerHeader header;
        if (!DecodeAnswerHeader(frame, &header)) {
            break;
        }
        std::lock_guard lock(m_mutex);
        const auto found = m_pending.find(header.call);
        if (found == m_pending.end()) {
            continue; // an answer nobody asked for
        }
        found->second->answered = true;
        found->second->status = header.status;
        found->second->body.assign(frame.begin() + kChannelAnswerHeaderBytes, frame.end());
        // The waiting requests share one condition variable, so all wake and each checks its own
        // call.
        m_answered.notify_all();
    }
    Break();
}

} // namespace platform
