// ServerHolding: its descriptor, its release when it goes, requests on it, and taking a signal.
#include "platform/core/server_client/server_holding.h"

#include <unistd.h>

#include <cstdint>

namespace platform {

ServerHolding::ServerHolding(std::shared_ptr<ServerConnection> connection, const protocol::Holding& holding,
                             std::vector<UniqueFd> fds)
    : m_connection(std::move(connection)), m_info(holding) {
    if (!fds.empty()) {
        m_fd = std::move(fds.front());
    }
}

ServerHolding::~ServerHolding() {
    const DWORD saved = GetLastError();
    protocol::Done done;
    m_connection->Call(protocol::CloseObjectRequest{m_info.holder}, &done);
    SetLastError(saved);
}

bool ServerHolding::TakeSignal() {
    protocol::Taken taken;
    if (Ask(protocol::TakeSignalRequest{}, &taken)) {
        // Not taken: the server has drained the descriptor already. Draining it here as well
        // could swallow a signal that came after the answer.
        return taken.taken;
    }
    // The server cannot be asked: nobody will drain the descriptor, and the wait would spin.
    DrainDescriptor();
    return false;
}

void ServerHolding::GiveBackSignal() {
    Ask(protocol::GiveBackSignalRequest{});
}

void ServerHolding::DrainDescriptor() {
    std::uint64_t value = 0;
    if (m_fd.Get() >= 0 && ::read(m_fd.Get(), &value, sizeof value) < 0) {
        // EAGAIN: nothing to drain.
    }
}

} // namespace platform
