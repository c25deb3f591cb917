// UsbDeviceNode: admitting and releasing handles, tracking pending requests and taking them back,
// a device gone; and the table of attached devices with FindUsbDevice, AttachUsbBackend and
// DetachUsbBackend.
#include "platform/usb/device_node.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/kernel32/process/threads.h"
#include "platform/text/unicode.h"
#include "platform/usb/device_file.h"
#include "platform/usb/libusb/libusb_devices.h"
#include "platform/usb/remote/bus_owner.h"
#include "platform/usb/remote/client.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

// The attached devices of the process. Never destroyed: handles may outlive main's return.
struct AttachedDevices {
    std::mutex mutex;
    std::vector<std::shared_ptr<UsbDeviceNode>> nodes;
    std::vector<std::u16string> paths; // beside nodes, same order
};

AttachedDevices& Attached() {
    static AttachedDevices* devices = new AttachedDevices;
    return *devices;
}

// How long an open waits for the bus owner to serve a device on the bus, and how often it looks:
// the owner tries a device whose node refuses it for 3 s before it serves it.
constexpr auto kOwnerWait = std::chrono::seconds(5);
constexpr auto kOwnerLookPause = std::chrono::milliseconds(50);

// Asked for every request, and the same for the thread's whole life.
DWORD CallingThreadId() {
    thread_local const DWORD threadId = GetCurrentThreadId();
    return threadId;
}

std::ptrdiff_t IndexOf(const AttachedDevices& devices, std::u16string_view path) {
    for (std::size_t i = 0; i < devices.paths.size(); ++i) {
        if (EqualsNoCase(devices.paths[i], path)) {
            return static_cast<std::ptrdiff_t>(i);
        }
    }
    return -1;
}

} // namespace

UsbDeviceNode::UsbDeviceNode(std::u16string path, std::shared_ptr<UsbBackend> backend)
    : m_path(std::move(path)), m_backend(std::move(backend)) {}

DWORD UsbDeviceNode::AdmitHandle(const void* owner, bool read, bool write, DWORD shareMode) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bGone) {
        return ERROR_FILE_NOT_FOUND;
    }
    // Each side must allow what the other does, as for files.
    for (const OpenHandle& open : m_handles) {
        const bool theyRefuse = (read && (open.shareMode & FILE_SHARE_READ) == 0) ||
                                (write && (open.shareMode & FILE_SHARE_WRITE) == 0);
        const bool weRefuse = (open.read && (shareMode & FILE_SHARE_READ) == 0) ||
                              (open.write && (shareMode & FILE_SHARE_WRITE) == 0);
        const bool conflicts = theyRefuse || weRefuse;
        if (conflicts) {
            return ERROR_SHARING_VIOLATION;
        }
    }
    m_handles.push_back({owner, read, write, shareMode});
    return 0;
}

void UsbDeviceNode::ReleaseHandle(const void* owner) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::erase_if(m_handles, [owner](const OpenHandle& open) { return open.owner == owner; });
}

bool UsbDeviceNode::HasHandles() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_handles.empty();
}

bool UsbDeviceNode::IsGone() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bGone;
}

std::vector<std::shared_ptr<UsbRequest>> UsbDeviceNode::MarkGone() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bGone = true;
    std::vector<std::shared_ptr<UsbRequest>> requests;
    for (Pending& pending : m_pending) {
        requests.push_back(std::move(pending.request));
    }
    m_pending.clear();
    return requests;
}

bool UsbDeviceNode::Track(const void* owner, std::shared_ptr<UsbRequest> request) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bGone) {
        return false;
    }
    DropFinished();
    m_pending.push_back({owner, CallingThreadId(), std::move(request)});
    return true;
}

std::vector<std::shared_ptr<UsbRequest>>
UsbDeviceNode::TakePending(const std::function<bool(const Pending&)>& match) {
    std::lock_guard<std::mutex> lock(m_mutex);
    DropFinished();
    std::vector<std::shared_ptr<UsbRequest>> taken;
    std::erase_if(m_pending, [&](Pending& pending) {
        if (!match(pending)) {
            return false;
        }
        taken.push_back(std::move(pending.request));
        return true;
    });
    return taken;
}

void UsbDeviceNode::DropFinished() {
    std::erase_if(m_pending, [](const Pending& pending) { return pending.request->IsDone(); });
}

std::shared_ptr<UsbDeviceNode> FindUsbDevice(std::u16string_view devicePath) {
    {
        AttachedDevices& devices = Attached();
        std::lock_guard<std::mutex> lock(devices.mutex);
        const std::ptrdiff_t index = IndexOf(devices, devicePath);
        if (index >= 0) {
            return devices.nodes[static_cast<std::size_t>(index)];
        }
    }
    // Not attached here: another process of the prefix may serve it, else it may be on the bus.
    if (std::shared_ptr<UsbDeviceNode> served = FindRemoteUsbDevice(devicePath)) {
        return served;
    }
    std::shared_ptr<UsbDeviceNode> onBus = FindLibusbDevice(devicePath);
    if (onBus == nullptr || onBus->HasHandles() || !UsbBusOwnerRuns()) {
        return onBus;
    }
    // Real time: this is how long an owner takes to serve a device it has just found.
    const auto giveUp = std::chrono::steady_clock::now() + kOwnerWait;
    while (std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(kOwnerLookPause);
        if (std::shared_ptr<UsbDeviceNode> served = FindRemoteUsbDevice(devicePath)) {
            return served;
        }
    }
    return onBus;
}

void AbortUsbRequests(UsbBackend& backend, const std::vector<std::shared_ptr<UsbRequest>>& requests,
                      DWORD error) {
    for (const std::shared_ptr<UsbRequest>& request : requests) {
        if (request->Finish(error)) {
            backend.Abort(request);
        }
    }
}

bool AttachUsbBackend(std::u16string_view devicePath, std::shared_ptr<UsbBackend> backend) {
    if (devicePath.empty() || backend == nullptr) {
        return false;
    }
    AttachedDevices& devices = Attached();
    std::lock_guard<std::mutex> lock(devices.mutex);
    if (IndexOf(devices, devicePath) >= 0) {
        return false;
    }
    std::u16string path(devicePath);
    devices.nodes.push_back(std::make_shared<UsbDeviceNode>(path, std::move(backend)));
    devices.paths.push_back(std::move(path));
    return true;
}

bool DetachUsbBackend(std::u16string_view devicePath) {
    std::shared_ptr<UsbDeviceNode> node;
    {
        AttachedDevices& devices = Attached();
        std::lock_guard<std::mutex> lock(devices.mutex);
        const std::ptrdiff_t index = IndexOf(devices, devicePath);
        if (index < 0) {
            return false;
        }
        node = devices.nodes[static_cast<std::size_t>(index)];
        devices.nodes.erase(devices.nodes.begin() + index);
        devices.paths.erase(devices.paths.begin() + index);
    }
    AbortUsbRequests(node->Backend(), node->MarkGone(), ERROR_DEVICE_NOT_CONNECTED);
    return true;
}

} // namespace platform
