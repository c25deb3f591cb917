// A USB bus emulated for the process (umockdev): devices added to it are enumerated, opened and
// driven by libusb as devices on a real bus would be, and every bulk transfer the host submits is
// handed to a platform::UsbBackend that plays the device (the simulated scanner, a scripted link).
// The process must run under umockdev-wrapper.
//
// Faults act on the next bulk-in transfer as a device or its cable would: a stall, fewer bytes
// than the device sent, more bytes than the host's buffer holds. Unplug announces the removal and removes the
// device: the transfers in flight come back with the device gone and later ones fail.
#pragma once

#include <memory>
#include <string>

#include "platform/usb/backend.h"

namespace testing_usbbus {

struct EmulatedDevice {
    WORD vendorId = 0xF2C4;
    WORD productId = 0x01B3;
    std::string serial; // empty: the device has none
    // Its place on the bus: /dev/bus/usb/001/<address>, port 1-<port>.
    unsigned address = 2;
    unsigned port = 1;
    // Whether its plug and unplug send uevents (a machine without a udev daemon sends none).
    bool bUevents = true;
    // The node's file mode when it appears (0 keeps out every opener without the power to pass
    // file modes, until SetNodeMode).
    unsigned nodeMode = 0666;
};

class EmulatedUsbBus {
public:
    enum class Fault { None, Stall, Short, Overlong };

    // The one bus of the process (umockdev's test bed, made at first use). Null when the process
    // does not run under umockdev-wrapper.
    static EmulatedUsbBus* Instance();

    // Plugs the device in with the backend behind it; false when the bus does not take it.
    bool Plug(const EmulatedDevice& device, std::shared_ptr<platform::UsbBackend> backend);
    // Removes the plugged device.
    void Unplug();
    // "\\?\usb#vid_f2c4&pid_01b3#<instance>#{6bdd1fc6-...}" of the plugged device.
    std::u16string InterfacePath() const;
    // "/dev/bus/usb/001/002".
    std::string NodePath() const;

    void SetNextInFault(Fault fault);
    // Claiming the interface fails as when another program holds it; GETDRIVER names a kernel
    // driver on it. As usbfs does, the bus also gives a claim to one open file at a time: another
    // file's claim fails with EBUSY until the first releases it or is closed.
    void SetClaimedElsewhere(bool claimed);
    void SetKernelDriver(bool bound);
    // The node's file mode (0600 keeps out everyone but its owner).
    void SetNodeMode(unsigned mode);
    // Bulk transfers that reached the device.
    unsigned Transfers() const;

    struct State;

private:
    EmulatedUsbBus();
    std::shared_ptr<State> m_state;
};

} // namespace testing_usbbus
