// FindLibusbDevice: a node kept for a device already found, else the device looked for on the bus
// and a backend made for it with the advice of the list that names it.
#include "platform/usb/libusb/libusb_devices.h"

#include <mutex>
#include <string>
#include <vector>

#include "platform/usb/access_advice.h"
#include "platform/usb/installed_device_lists.h"
#include "platform/usb/libusb/libusb_backend.h"
#include "platform/usb/libusb/libusb_context.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

struct BusDevices {
    struct Entry {
        std::shared_ptr<UsbDeviceNode> node;
        std::shared_ptr<LibusbBackend> backend;
    };
    std::mutex mutex;
    std::vector<Entry> entries;
};

BusDevices& Bus() {
    static BusDevices* devices = new BusDevices;
    return *devices;
}

// Whether a device of those ids is on the bus (at that port, for a port instance); its serial
// number is matched at the open.
bool IsOnBus(LibusbContext& context, const UsbDeviceName& name) {
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(context.Get(), &list);
    bool bFound = false;
    for (ssize_t i = 0; i < count && !bFound; ++i) {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(list[i], &descriptor) == LIBUSB_SUCCESS &&
            descriptor.idVendor == name.vendorId && descriptor.idProduct == name.productId) {
            bFound = !name.instance.starts_with(u"port_") || PortInstance(list[i]) == name.instance;
        }
    }
    if (count >= 0) {
        libusb_free_device_list(list, 1);
    }
    return bFound;
}

} // namespace

std::shared_ptr<UsbDeviceNode> FindLibusbDevice(std::u16string_view devicePath) {
    const std::optional<UsbDeviceName> name = ParseUsbInterfacePath(devicePath);
    if (!name) {
        return nullptr;
    }
    BusDevices& devices = Bus();
    std::lock_guard<std::mutex> lock(devices.mutex);
    std::erase_if(devices.entries, [](const BusDevices::Entry& entry) { return entry.node->IsGone(); });
    for (const BusDevices::Entry& entry : devices.entries) {
        if (entry.backend->Name().vendorId == name->vendorId &&
            entry.backend->Name().productId == name->productId &&
            entry.backend->Name().instance == name->instance) {
            return entry.node;
        }
    }
    LibusbContext* context = LibusbContext::Instance();
    if (context == nullptr || !IsOnBus(*context, *name)) {
        return nullptr;
    }
    // The advice for a node this account may not open is the one of the package that lists the
    // device, as the bus watch gives it.
    const InstalledDeviceLists lists = LoadInstalledDeviceLists();
    const DeviceList* listing = lists.Naming({name->vendorId, name->productId});
    auto backend = std::make_shared<LibusbBackend>(
        *context, *name, AccessAdvice(listing != nullptr ? *listing : DeviceList{}));
    auto node = std::make_shared<UsbDeviceNode>(std::u16string(devicePath), backend);
    // The device leaving the bus is the device leaving, as DetachUsbBackend makes it.
    backend->SetGoneHandler([weak = std::weak_ptr<UsbDeviceNode>(node)] {
        if (std::shared_ptr<UsbDeviceNode> gone = weak.lock()) {
            AbortUsbRequests(gone->Backend(), gone->MarkGone(), ERROR_DEVICE_NOT_CONNECTED);
        }
    });
    devices.entries.push_back({node, backend});
    return node;
}

} // namespace platform
