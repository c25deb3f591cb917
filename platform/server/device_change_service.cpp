#include "platform/server/device_change_service.h"

#include "platform/server/server.h"

namespace platform::server {

void DeviceChangeService::Register(RequestRouter& router) {
    using namespace protocol;
    router.On<SubscribeDeviceChangesRequest>(
        [this](Client& client, const SubscribeDeviceChangesRequest&, Done&, std::vector<UniqueFd>&) {
            m_subscribers.insert(client.Id());
            return ERROR_SUCCESS;
        });
    router.On<PublishDeviceChangeRequest>(
        [this](Client&, const PublishDeviceChangeRequest& request, Done&, std::vector<UniqueFd>&) {
            wire::Writer writer;
            writer(PushKind::DeviceChange, request.change);
            for (ClientId id : m_subscribers) {
                // A subscriber whose socket failed is dropped when the server next polls it.
                if (Client* subscriber = m_server.FindClient(id)) {
                    subscriber->Send(Packet{writer.Bytes(), {}});
                }
            }
            return ERROR_SUCCESS;
        });
}

} // namespace platform::server
