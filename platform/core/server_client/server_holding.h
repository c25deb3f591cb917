// One holding of a named object that the platform server owns: the number the server gave it on
// this process's connection, the access it was granted, and the descriptor that came with it. The
// holding is given back to the server when it is destroyed, that is when the last reference to
// the kernel object around it goes: its handle, and any wait still holding the object.
#pragma once

#include <concepts>
#include <memory>
#include <vector>

#include "platform/core/ipc/wire_message.h"
#include "platform/core/server_client/server_connection.h"
#include "platform/core/server_client/server_protocol.h"
#include "platform/core/unique_fd.h"

namespace platform {

class ServerHolding {
public:
    // A new holding through the process's connection: the answer to a create or an open of a
    // named object, or null with the last error set.
    template <class Request>
    requires std::same_as<typename Request::Reply, protocol::Holding>
    static std::unique_ptr<ServerHolding> Hold(const Request& request) {
        if (request.name.size() > wire::kMaxTextUnits) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return nullptr;
        }
        std::shared_ptr<ServerConnection> connection = ServerConnection::ForProcess();
        if (connection == nullptr) {
            return nullptr;
        }
        protocol::Holding holding;
        std::vector<UniqueFd> fds;
        if (const DWORD error = connection->Call(request, &holding, &fds); error != ERROR_SUCCESS) {
            SetLastError(error);
            return nullptr;
        }
        return std::make_unique<ServerHolding>(std::move(connection), holding, std::move(fds));
    }

    ServerHolding(std::shared_ptr<ServerConnection> connection, const protocol::Holding& holding,
                  std::vector<UniqueFd> fds);
    ~ServerHolding();
    ServerHolding(const ServerHolding&) = delete;
    ServerHolding& operator=(const ServerHolding&) = delete;

    const protocol::Holding& Info() const { return m_info; }
    // The descriptor that came with the holding, or -1.
    int Descriptor() const { return m_fd.Get(); }

    // A request on this holding: true, or false with the last error set.
    template <class Request> bool Ask(Request request, typename Request::Reply* reply = nullptr) {
        request.holder = m_info.holder;
        typename Request::Reply ignored{};
        const DWORD error = m_connection->Call(request, reply != nullptr ? reply : &ignored);
        if (error != ERROR_SUCCESS) {
            SetLastError(error);
            return false;
        }
        return true;
    }

    // The wait side of an auto-reset event or a semaphore: the server decides whether this wait
    // gets the signal. A wait that does not get it must stop seeing the descriptor readable.
    bool TakeSignal();
    void GiveBackSignal();

private:
    void DrainDescriptor();

    std::shared_ptr<ServerConnection> m_connection;
    protocol::Holding m_info;
    UniqueFd m_fd;
};

} // namespace platform
