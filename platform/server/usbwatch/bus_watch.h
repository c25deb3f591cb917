// The watch of the USB bus: libusb's hotplug where the library offers it (its first calls are the
// devices already there), and a fresh look at the whole bus every kRescanMs whatever comes: no
// hotplug event comes without the capability, nor without a udev daemon whose events a library
// built with udev waits for (containers, minimal systems), nor where a container shares the
// host's udev folder (its control socket is there) but gets none of its events, and nothing tells
// the watch which of these it is in. Arrivals and departures are handed to the scanners on the
// watch's own thread, outside libusb's callbacks, in the order they came. The installed device
// lists are looked at every kStopCheckMs: when they change, the whole bus is looked at afresh.
#pragma once

#include <libusb.h>

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#include "platform/server/usbwatch/watched_scanners.h"

namespace platform {

class BusWatch {
public:
    // Null when this process has no USB support.
    static std::unique_ptr<BusWatch> Start(WatchedScanners& scanners);
    ~BusWatch();
    BusWatch(const BusWatch&) = delete;
    BusWatch& operator=(const BusWatch&) = delete;

    // Follows the bus until stop is set; it is looked at at least every kStopCheckMs.
    void Run(const std::atomic<bool>& stop);

    static constexpr int kStopCheckMs = 250;
    static constexpr int kRescanMs = 2000;

private:
    BusWatch(libusb_context* context, WatchedScanners& scanners) : m_context(context), m_scanners(scanners) {}
    static int OnHotplug(libusb_context* context, libusb_device* device, libusb_hotplug_event event,
                         void* self);
    // The bus as it is now, through a context of its own: a context's device list follows the
    // bus only through hotplug events. Departures are the scanners plugged and no longer there.
    void Rescan();
    void HandOver();

    libusb_context* const m_context;
    WatchedScanners& m_scanners;
    libusb_hotplug_callback_handle m_callback = 0;
    bool m_bHotplug = false;
    // Filled by the callbacks, which run on the thread that handles events (this one).
    std::vector<std::pair<libusb_device*, bool>> m_changes;
};

} // namespace platform
