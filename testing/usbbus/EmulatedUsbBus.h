// A USB bus emulated for the process (umockdev): devices added to it are enumerated, opened and
// driven by libusb as devices on a real bus would be, and the bulk transfers the host submits are
// carried to a platform::UsbBackend that plays the device (the simulated scanner, a scripted link).
// The process must run under umockdev-wrapper.
//
// It is usbfs as a current Linux kernel has it, where the host can tell:
// - One open file of the node claims the interface; another one's claim (or a transfer that would
//   claim it) fails with EBUSY until the first releases it or is closed.
// - Bulk-in moves in packets of the endpoint's size (BulkInPipe.h): a URB ends full, on a short
//   packet or on a zero-length one, and overflows (EOVERFLOW) when the next packet does not fit;
//   the rest of that transfer of the device is then lost. What the device has put on the pipe
//   stays there when the host gives a URB up.
// - A discarded URB is given back a moment later, not at once; until then it is queued.
// - A clear-halt reaches the device (a pipe reset of its backend) and clears a stall, which
//   otherwise stays; sent while a URB of that endpoint is still queued, the host controller
//   refuses to reset its end ("not empty") and the clear-halt still succeeds: the endpoint takes
//   transfers again once the queued URB is gone, its data toggle possibly out of step with the
//   device's (the bus counts such resets).
// - Scatter-gather is announced, so libusb submits a bulk transfer as one URB.
// - The kernel's record of the device (sysfs) holds its serial number and active configuration.
//
// Faults act on the next bulk-in transfer as a device or its cable would: a stall, a transfer cut
// short, a device that stops in the middle of one, a transaction error, babble. Unplug announces
// the removal and removes the device: the bulk URBs in flight end with a transaction error
// (EPROTO), as a host controller that loses the device in the middle of a transfer ends them,
// and everything later fails with the device gone (ENODEV).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/usb/backend.h"

namespace testing_usbbus {

// The bulk endpoints' packet size (high speed).
constexpr std::size_t kBulkPacketSize = 512;

struct EmulatedDevice {
    // An example device's ids; a test of the driver plugs the model's in (testing/stack/ModelScanner.h).
    WORD vendorId = 0x1234;
    WORD productId = 0x5678;
    std::string serial; // empty: the device has none
    // Its place on the bus: /dev/bus/usb/001/<address>, port 1-<port>.
    unsigned address = 2;
    unsigned port = 1;
    // The kernel read the serial number when the device arrived; false: it could not.
    bool serialInSysfs = true;
    // False: the device has no active configuration (its interfaces cannot be claimed).
    bool configured = true;
    // Whether its plug and unplug send uevents (a machine without a udev daemon sends none).
    bool bUevents = true;
    // The node's file mode when it appears (0 keeps out every opener without the power to pass
    // file modes, until SetNodeMode).
    unsigned nodeMode = 0666;
    // How long after the device is announced its node appears (a machine without udev, whose
    // kernel makes the node a moment later); 0: at once.
    unsigned nodeDelayMs = 0;
    // Named by a device list of the process's prefix, laid when it is plugged in as an installed
    // driver's list would be: the prefix's bus watch plugs in only listed devices.
    bool bListed = true;
};

class EmulatedUsbBus {
public:
    // Error: a transaction error (EPROTO) with the device still there. Babble: the transfer's
    // first packet is larger than the endpoint's.
    enum class Fault { None, Stall, Short, Error, Babble };

    // The one bus of the process (umockdev's test bed, made at first use). Null when the process
    // does not run under umockdev-wrapper.
    static EmulatedUsbBus* Instance();

    // Plugs the device in with the backend behind it; false when the bus does not take it.
    bool Plug(const EmulatedDevice& device, std::shared_ptr<platform::UsbBackend> backend);
    // Removes the plugged device.
    void Unplug();
    // "\\?\usb#vid_vvvv&pid_pppp#<instance>#{6bdd1fc6-...}" of the plugged device.
    std::u16string InterfacePath() const;
    // "/dev/bus/usb/001/002".
    std::string NodePath() const;

    void SetNextInFault(Fault fault);
    // The device's next bulk-in transfer stops after this many bytes (whole packets) until the
    // host gives up the URB that waits for the rest; the rest then goes to the next URB.
    void SetNextInPause(std::size_t bytes);
    // The device takes no byte of a bulk-out URB (it answers every packet with NAK) until the host
    // gives the URB up: of the one after the next `after` URBs (0: the next one).
    void HoldNextOut(unsigned after = 0);
    // The next string-descriptor reads fail, as a device just plugged in may fail them.
    void SetControlFailures(unsigned count);
    // Claiming the interface fails as when another program holds it; GETDRIVER names a kernel
    // driver on it. As usbfs does, the bus also gives a claim to one open file at a time: another
    // file's claim fails with EBUSY until the first releases it or is closed.
    void SetClaimedElsewhere(bool claimed);
    void SetKernelDriver(bool bound);
    // The node's file mode (0600 keeps out everyone but its owner).
    void SetNodeMode(unsigned mode);
    // Bulk transfers that reached the device.
    unsigned Transfers() const;
    // Control transfers the host sent (string-descriptor reads).
    unsigned ControlTransfers() const;
    // Clear-halts sent while a URB of the endpoint was still queued.
    unsigned RefusedResets() const;
    // URBs submitted and not yet reaped.
    unsigned QueuedUrbs() const;
    // Bytes the device has moved into bulk-in URBs since the bus was made.
    std::size_t InBytesMoved() const;

    struct State;

private:
    EmulatedUsbBus();
    std::shared_ptr<State> m_state;
};

} // namespace testing_usbbus
