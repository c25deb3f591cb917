// Platform-server request packets, decoded and answered by the server's own router and services
// in this process (no listener, no sockets). The input is a run of packets, each a byte naming
// the client that sends it (one of three accounts: root, an administrator, a standard user) and a
// length-prefixed packet. The clients then go, so that the services release what they held, as
// the server does when a connection closes.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "fuzz/ServerClients.h"
#include "platform/core/ipc/wire_message.h"
#include "platform/server/com_class_service.h"
#include "platform/server/device_change_service.h"
#include "platform/server/object_service.h"
#include "platform/server/request_router.h"
#include "platform/server/server.h"

namespace {

using namespace platform::server;

constexpr std::size_t kMaxPackets = 64;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    // The server only for the device-change service, which pushes to its clients through it; it
    // has none, so pushes go nowhere.
    static Server server(nullptr);
    std::vector<std::unique_ptr<Service>> services;
    services.push_back(std::make_unique<ObjectService>());
    services.push_back(std::make_unique<DeviceChangeService>(server));
    services.push_back(std::make_unique<ComClassService>());
    RequestRouter router;
    for (const auto& service : services) {
        service->Register(router);
    }

    const auto clients = fuzz::ServerClients<3>();
    for (std::size_t packets = 0; packets < kMaxPackets && !input.Empty(); ++packets) {
        Client& client = *clients[input.Byte() % clients.size()];
        const auto bytes = input.Chunk();
        if (bytes.size() > platform::wire::kMaxMessageBytes) {
            continue; // the socket refuses a longer packet before it is read
        }
        router.Dispatch(client, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }
    for (const auto& client : clients) {
        for (const auto& service : services) {
            service->ClientGone(client->Id());
        }
    }
    return 0;
}
