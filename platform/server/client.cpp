// Client: sending a packet at once or queueing it, bounded, and flushing the queue.
#include "platform/server/client.h"

#include "platform/core/server_client/server_socket.h"

namespace platform::server {
namespace {

// Device changes for a subscriber that has stopped reading; beyond these it misses changes.
constexpr std::size_t kQueueLimit = 256;

PacketResult SendNow(int socket, const Packet& packet) {
    std::vector<int> fds;
    for (const UniqueFd& fd : packet.fds) {
        fds.push_back(fd.Get());
    }
    return SendPacket(socket, packet.bytes, fds);
}

} // namespace

bool Client::Send(Packet packet) {
    if (m_queue.empty()) {
        const PacketResult result = SendNow(m_socket.Get(), packet);
        if (result != PacketResult::WouldBlock) {
            return result == PacketResult::Ok;
        }
    }
    if (m_queue.size() < kQueueLimit) {
        m_queue.push_back(std::move(packet));
    }
    return true;
}

bool Client::Flush() {
    while (!m_queue.empty()) {
        const PacketResult result = SendNow(m_socket.Get(), m_queue.front());
        if (result == PacketResult::WouldBlock) {
            return true;
        }
        if (result != PacketResult::Ok) {
            return false;
        }
        m_queue.pop_front();
    }
    return true;
}

} // namespace platform::server
