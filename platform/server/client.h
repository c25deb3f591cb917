// One connection to the server, and what the server knows of the process behind it. The server
// never waits for a client: what the client's socket does not take at once waits in a bounded
// queue, and the server reads no further requests from a client whose answers are still queued.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/core/unique_fd.h"
#include "platform/server/accounts.h"

namespace platform::server {

using ClientId = std::uint64_t;

struct Packet {
    std::vector<std::uint8_t> bytes;
    std::vector<UniqueFd> fds;
};

class Client {
public:
    Client(ClientId id, UniqueFd socket, Account account)
        : m_id(id), m_socket(std::move(socket)), m_account(std::move(account)) {}

    ClientId Id() const { return m_id; }
    int Descriptor() const { return m_socket.Get(); }
    const Account& GetAccount() const { return m_account; }

    // Sends the packet, or queues it when the socket is full. A packet that finds the queue full
    // is dropped (only pushes can: a client has at most one answer outstanding). False when the
    // socket failed and the client must go.
    bool Send(Packet packet);
    // Sends what is queued as far as the socket takes it; false when the socket failed.
    bool Flush();
    bool HasQueued() const { return !m_queue.empty(); }

private:
    const ClientId m_id;
    UniqueFd m_socket;
    const Account m_account;
    std::deque<Packet> m_queue;
};

} // namespace platform::server
