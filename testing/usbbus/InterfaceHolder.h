// A program outside every prefix that holds a scanner's interface: it opens the device's node on
// its own (an open file of its own, as another process's would be) and claims the still-image
// interface until it lets go. usbfs then refuses the interface to every other open file.
#pragma once

#include <memory>

struct libusb_context;
struct libusb_device_handle;

namespace testing_usbbus {

class InterfaceHolder {
public:
    // Null when the device of those ids cannot be opened or its interface not claimed.
    static std::unique_ptr<InterfaceHolder> Claim(unsigned vendorId, unsigned productId);
    // Lets go: releases the interface and closes the node.
    ~InterfaceHolder();
    InterfaceHolder(const InterfaceHolder&) = delete;
    InterfaceHolder& operator=(const InterfaceHolder&) = delete;

private:
    InterfaceHolder(libusb_context* context, libusb_device_handle* handle)
        : m_context(context), m_handle(handle) {}

    libusb_context* m_context;
    libusb_device_handle* m_handle;
};

// Children started from now on, and their children, lose the power to pass file modes (a test
// run as root has it), so that a node's mode keeps them out as it keeps out everyone else. This
// process keeps it. False when it cannot be given up (without the power to do so: not root,
// which passes no file mode anyway).
bool DropFileModeOverrideOfChildren();

} // namespace testing_usbbus
