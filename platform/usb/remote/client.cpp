// FindRemoteUsbDevice: a node of this process whose backend forwards to the connection, one for
// each served device this process has reached.
#include "platform/usb/remote/client.h"

#include <mutex>
#include <string>
#include <vector>

#include "platform/usb/remote/connection.h"
#include "platform/usb/remote/protocol.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

// The backend of a node whose device another process serves.
class RemoteUsbBackend final : public UsbBackend {
public:
    explicit RemoteUsbBackend(std::shared_ptr<RemoteUsbConnection> connection)
        : m_connection(std::move(connection)) {}
    ~RemoteUsbBackend() override { m_connection->Shutdown(); }

    DWORD Open() override { return m_connection->Open(); }
    void Close() override { m_connection->Close(); }
    void Submit(const std::shared_ptr<UsbRequest>& request) override { m_connection->Submit(request); }
    void Abort(const std::shared_ptr<UsbRequest>& request) override { m_connection->Abort(request); }
    void AwaitAborted(const std::vector<std::shared_ptr<UsbRequest>>& requests) override {
        m_connection->AwaitAborted(requests);
    }

private:
    const std::shared_ptr<RemoteUsbConnection> m_connection;
};

// The served devices this process has reached, by socket (so a test that moves to a fresh
// prefix never meets the devices of the last one). Never destroyed, as the attached devices.
struct RemoteDevices {
    struct Entry {
        std::string socket;
        std::shared_ptr<UsbDeviceNode> node;
    };
    std::mutex mutex;
    std::vector<Entry> entries;
};

RemoteDevices& Remote() {
    static RemoteDevices* devices = new RemoteDevices;
    return *devices;
}

std::shared_ptr<UsbDeviceNode> ConnectNode(std::u16string_view devicePath) {
    std::shared_ptr<RemoteUsbConnection> connection = RemoteUsbConnection::Connect(devicePath);
    if (connection == nullptr) {
        return nullptr;
    }
    auto node = std::make_shared<UsbDeviceNode>(std::u16string(devicePath),
                                                std::make_shared<RemoteUsbBackend>(connection));
    // The server going is the device going, as DetachUsbBackend makes it for a local device.
    connection->SetGoneHandler([weak = std::weak_ptr<UsbDeviceNode>(node)] {
        if (std::shared_ptr<UsbDeviceNode> gone = weak.lock()) {
            AbortUsbRequests(gone->Backend(), gone->MarkGone(), ERROR_DEVICE_NOT_CONNECTED);
        }
    });
    if (!connection->Start()) {
        return nullptr;
    }
    return node;
}

} // namespace

std::shared_ptr<UsbDeviceNode> FindRemoteUsbDevice(std::u16string_view devicePath) {
    const std::string socket = usb_remote::SocketFolder() + "/" + usb_remote::SocketName(devicePath);
    RemoteDevices& devices = Remote();
    std::lock_guard<std::mutex> lock(devices.mutex);
    std::erase_if(devices.entries, [](const RemoteDevices::Entry& entry) { return entry.node->IsGone(); });
    for (const RemoteDevices::Entry& entry : devices.entries) {
        if (entry.socket == socket) {
            return entry.node;
        }
    }
    std::shared_ptr<UsbDeviceNode> node = ConnectNode(devicePath);
    if (node != nullptr) {
        devices.entries.push_back({socket, node});
    }
    return node;
}

} // namespace platform
