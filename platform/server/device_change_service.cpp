// DeviceChangeService: subscriptions, published arrivals and removals, and the files a dead device server
// left.
#include "platform/server/device_change_service.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <vector>

#include "platform/core/unique_fd.h"
#include "platform/devices/device_store.h"
#include "platform/server/server.h"
#include "platform/text/text_helpers.h"
#include "platform/usb/remote/protocol.h"

namespace platform::server {
namespace {

// Unplugs the present device that has the interface; false when no present device has it (an
// announcement that named no device of the database).
bool UnplugDeviceOf(const std::u16string& interfacePath) {
    std::vector<StoredDevice> devices;
    if (LoadDevices(devices) != ERROR_SUCCESS) {
        return false;
    }
    for (const StoredDevice& device : devices) {
        if (!device.present) {
            continue;
        }
        for (const DeviceInterface& entry : device.record.interfaces) {
            if (EqualsNoCase(entry.path, interfacePath)) {
                StoredDevice unplugged;
                return StoreUnpluggedDevice(device.record.instanceId, unplugged) == ERROR_SUCCESS;
            }
        }
    }
    return false;
}

// Real time a dead server's lock may take to be let go.
constexpr auto kDeadServerLockLimit = std::chrono::seconds(2);

// The socket and lock files of a served device whose server has gone; false while the lock is
// still held.
bool RemoveDeadServerFiles(const std::u16string& interfacePath) {
    const std::string folder = usb_remote::SocketFolder();
    if (folder.empty()) {
        return true;
    }
    const std::string socketPath = folder + "/" + usb_remote::SocketName(interfacePath);
    const std::string lockPath = socketPath + ".lock";
    const UniqueFd lock(::open(lockPath.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    if (lock.Get() < 0) {
        return true; // never served
    }
    if (::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) {
        return false; // not yet let go, or served again already
    }
    ::unlink(socketPath.c_str());
    ::unlink(lockPath.c_str());
    return true;
}

} // namespace

void DeviceChangeService::Register(RequestRouter& router) {
    using namespace protocol;
    router.On<SubscribeDeviceChangesRequest>(
        [this](Client& client, const SubscribeDeviceChangesRequest&, Done&, std::vector<UniqueFd>&) {
            m_subscribers.insert(client.Id());
            return ERROR_SUCCESS;
        });
    router.On<PublishDeviceChangeRequest>(
        [this](Client& client, const PublishDeviceChangeRequest& request, Done&, std::vector<UniqueFd>&) {
            const std::u16string key = FoldCase(request.change.interfacePath);
            if (request.change.arrived) {
                m_announced[client.Id()][key] = request.change;
            } else {
                // Whoever announces a removal takes it off every announcer's list.
                for (auto& [id, interfaces] : m_announced) {
                    interfaces.erase(key);
                }
            }
            Push(request.change);
            return ERROR_SUCCESS;
        });
}

void DeviceChangeService::Push(const protocol::DeviceChangeMessage& change) {
    wire::Writer writer;
    writer(protocol::PushKind::DeviceChange, change);
    for (ClientId id : m_subscribers) {
        // A subscriber whose socket failed is dropped when the server next polls it.
        if (Client* subscriber = m_server.FindClient(id)) {
            subscriber->Send(Packet{writer.Bytes(), {}});
        }
    }
}

void DeviceChangeService::ClientGone(ClientId client) {
    m_subscribers.erase(client);
    const auto found = m_announced.find(client);
    if (found == m_announced.end()) {
        return;
    }
    const std::map<std::u16string, protocol::DeviceChangeMessage> left = std::move(found->second);
    m_announced.erase(found);
    for (const auto& [key, arrival] : left) {
        if (!UnplugDeviceOf(arrival.interfacePath)) {
            continue;
        }
        if (!RemoveDeadServerFiles(arrival.interfacePath)) {
            m_deadServerFiles.push_back(
                {arrival.interfacePath, std::chrono::steady_clock::now() + kDeadServerLockLimit});
        }
        Push(protocol::DeviceChangeMessage{false, arrival.interfacePath, arrival.classGuid});
    }
}

void DeviceChangeService::Turn() {
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(m_deadServerFiles, [now](const DeadServerFiles& files) {
        return RemoveDeadServerFiles(files.interfacePath) || now >= files.giveUpAt;
    });
}

} // namespace platform::server
