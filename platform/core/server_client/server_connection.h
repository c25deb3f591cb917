// A process's connection to the platform server of its prefix (server_protocol.h). One call is one
// request and its answer, taken in turn by the callers of a connection. A connection that broke
// (the server went, an answer did not come in time) stays broken: whatever was held through it is
// gone, and the next ForProcess makes a new one.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/ipc/wire_message.h"
#include "platform/core/server_client/server_protocol.h"
#include "platform/core/unique_fd.h"
#include "platform/winapi/errors.h"

namespace platform {

class ServerConnection {
public:
    // The process's shared connection, made on first use, and the server started when there is
    // none. Null, with the last error set, when no server can be reached.
    static std::shared_ptr<ServerConnection> ForProcess();

    // A new connection of the caller's own to the server of the prefix folder; null, with *error
    // set, when none can be made.
    static std::shared_ptr<ServerConnection> Connect(const std::string& prefixFolder, DWORD* error);

    explicit ServerConnection(UniqueFd socket);
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    // ERROR_SUCCESS and the answer (and the descriptors that came with it, when fds is not null),
    // or the server's error, or ERROR_BROKEN_PIPE when the connection broke.
    template <class Request>
    DWORD Call(const Request& request, typename Request::Reply* reply, std::vector<UniqueFd>* fds = nullptr) {
        wire::Writer writer;
        writer(Request::kKind, request);
        std::vector<std::uint8_t> answer;
        std::vector<UniqueFd> received;
        if (const DWORD error = Exchange(writer.Bytes(), &answer, &received); error != ERROR_SUCCESS) {
            return error;
        }
        wire::Reader reader(answer);
        std::uint32_t status = ERROR_SUCCESS;
        reader(status);
        if (reader.Ok() && status != ERROR_SUCCESS) {
            return status;
        }
        typename Request::Reply decoded{};
        reader(decoded);
        if (!reader.Complete()) {
            MarkBroken();
            return ERROR_BROKEN_PIPE;
        }
        *reply = std::move(decoded);
        if (fds != nullptr) {
            *fds = std::move(received);
        }
        return ERROR_SUCCESS;
    }

    // The socket, for a connection that receives pushes (device changes): its owner polls it and
    // reads packets itself once it sends no more requests.
    int Descriptor() const { return m_socket.load(); }
    bool Broken() const { return m_broken.load(); }
    DWORD ServerProcessId() const { return m_serverProcessId; }

    // In a child made by fork: lets go of the parent's socket without a word on it.
    void AbandonAfterFork();

private:
    DWORD Exchange(const std::vector<std::uint8_t>& request, std::vector<std::uint8_t>* answer,
                   std::vector<UniqueFd>* fds);
    DWORD Handshake();
    void MarkBroken() { m_broken.store(true); }

    const pid_t m_owner;
    std::mutex m_mutex;
    std::atomic<int> m_socket;
    std::atomic<bool> m_broken{false};
    DWORD m_serverProcessId = 0;
};

} // namespace platform
