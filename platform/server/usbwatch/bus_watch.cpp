// BusWatch: registering for hotplug where libusb has it, the events kept and handed over to the
// scanners, the rescan of the whole bus, and the watch's loop.
#include "platform/server/usbwatch/bus_watch.h"

#include <sys/select.h>

#include <chrono>

#include "platform/usb/libusb/libusb_identity.h"

namespace platform {

// Hotplug events and whole-bus scans both end in the scanners' Arrived and Left, which ignore a
// node already plugged or not plugged, so a device reported by both is handled once. The callback
// only queues; HandOver empties the queue, in Start and on each turn of Run with hotplug. Start
// loads the lists first, since Arrived matches devices against them.
std::unique_ptr<BusWatch> BusWatch::Start(WatchedScanners& scanners) {
    libusb_context* context = nullptr;
    if (libusb_init(&context) != 0) {
        return nullptr;
    }
    scanners.RefreshLists();
    std::unique_ptr<BusWatch> watch(new BusWatch(context, scanners));
    if (libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG) != 0) {
        const int registered = libusb_hotplug_register_callback(
            context,
            static_cast<libusb_hotplug_event>(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED |
                                              LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT),
            LIBUSB_HOTPLUG_ENUMERATE, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
            LIBUSB_HOTPLUG_MATCH_ANY, &BusWatch::OnHotplug, watch.get(), &watch->m_callback);
        watch->m_bHotplug = registered == LIBUSB_SUCCESS;
    }
    watch->HandOver();
    watch->Rescan();
    return watch;
}

BusWatch::~BusWatch() {
    if (m_bHotplug) {
        libusb_hotplug_deregister_callback(m_context, m_callback);
    }
    // Changes never handed over still hold a reference each, which must go before the context
    // does.
    for (const auto& [device, arrived] : m_changes) {
        libusb_unref_device(device);
    }
    libusb_exit(m_context);
}

int BusWatch::OnHotplug(libusb_context*, libusb_device* device, libusb_hotplug_event event, void* self) {
    auto* watch = static_cast<BusWatch*>(self);
    // The reference keeps the device valid after the callback returns, until HandOver or the
    // destructor drops it.
    watch->m_changes.emplace_back(libusb_ref_device(device), event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED);
    return 0; // stay registered
}

void BusWatch::Rescan() {
    libusb_context* context = nullptr;
    if (libusb_init(&context) != 0) {
        return;
    }
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(context, &list);
    if (count >= 0) {
        // Starts as every plugged node and loses those found on the bus: with A and B plugged and
        // B and C listed, A has left and C is new. A failed listing counts nothing as gone.
        std::set<std::string> gone = m_scanners.Nodes();
        for (ssize_t i = 0; i < count; ++i) {
            gone.erase(UsbDeviceNodePath(list[i]));
            m_scanners.Arrived(list[i]);
        }
        for (const std::string& node : gone) {
            m_scanners.Left(node);
        }
        libusb_free_device_list(list, 1);
    }
    libusb_exit(context);
}

void BusWatch::HandOver() {
    std::vector<std::pair<libusb_device*, bool>> changes;
    // Swapped out first, so a callback run during the handling would append to m_changes, not to
    // the vector being walked.
    changes.swap(m_changes);
    for (const auto& [device, arrived] : changes) {
        if (arrived) {
            m_scanners.Arrived(device);
        } else {
            m_scanners.Left(UsbDeviceNodePath(device));
        }
        libusb_unref_device(device);
    }
}

void BusWatch::Run(const std::atomic<bool>& stop) {
    auto nextRescan = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRescanMs);
    while (!stop.load()) {
        // 250 ms gives 250000 microseconds, under the million tv_usec must stay below. Set anew
        // each turn because select on Linux overwrites it.
        timeval slice{0, kStopCheckMs * 1000};
        if (m_bHotplug) {
            libusb_handle_events_timeout_completed(m_context, &slice, nullptr);
            HandOver();
        } else {
            ::select(0, nullptr, nullptr, nullptr, &slice);
        }
        // A list installed meanwhile names devices that may be on the bus already.
        const bool bListsChanged = m_scanners.RefreshLists();
        if (bListsChanged || std::chrono::steady_clock::now() >= nextRescan) {
            Rescan();
            nextRescan = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRescanMs);
        }
    }
}

} // namespace platform
