// Routes each request packet to the handler registered for its kind
// (platform/core/server_client/server_protocol.h). A handler has the form
//     DWORD Handle(Client& client, const Request& request, Request::Reply& reply,
//                  std::vector<UniqueFd>& fds);
// and answers with a Win32 error; on ERROR_SUCCESS its reply and the descriptors it added are
// sent back. Decoding and encoding are the router's: a request that does not decode is answered
// with ERROR_INVALID_PARAMETER, an unknown kind with ERROR_INVALID_FUNCTION.
#pragma once

#include <cstdint>
#include <functional>
#include <new>
#include <unordered_map>
#include <vector>

#include "platform/core/ipc/wire_message.h"
#include "platform/core/server_client/server_protocol.h"
#include "platform/server/client.h"
#include "platform/winapi/errors.h"

namespace platform::server {

class RequestRouter {
public:
    template <class Request, class Handler> void On(Handler handler) {
        m_routes[static_cast<std::uint16_t>(Request::kKind)] =
            [handler = std::move(handler)](Client& client, wire::Reader& reader) {
                Request request{};
                reader(request);
                if (!reader.Complete()) {
                    return Answer(ERROR_INVALID_PARAMETER);
                }
                typename Request::Reply reply{};
                Packet packet;
                const DWORD error = handler(client, request, reply, packet.fds);
                if (error != ERROR_SUCCESS) {
                    return Answer(error);
                }
                wire::Writer writer;
                writer(static_cast<std::uint32_t>(ERROR_SUCCESS), reply);
                packet.bytes = writer.Bytes();
                return packet;
            };
    }

    // The answer to one request packet.
    Packet Dispatch(Client& client, const std::vector<std::uint8_t>& request) const {
        wire::Reader reader(request);
        std::uint16_t kind = 0;
        reader(kind);
        const auto route = m_routes.find(kind);
        if (!reader.Ok() || route == m_routes.end()) {
            return Answer(ERROR_INVALID_FUNCTION);
        }
        try {
            return route->second(client, reader);
        } catch (const std::bad_alloc&) {
            return Answer(ERROR_NOT_ENOUGH_MEMORY);
        }
    }

private:
    static Packet Answer(DWORD error) {
        wire::Writer writer;
        writer(static_cast<std::uint32_t>(error));
        return Packet{writer.Bytes(), {}};
    }

    std::unordered_map<std::uint16_t, std::function<Packet(Client&, wire::Reader&)>> m_routes;
};

} // namespace platform::server
