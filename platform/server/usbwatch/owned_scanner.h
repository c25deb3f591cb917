// One scanner on the USB bus that the watch owns for its prefix. usbfs gives an interface's claim
// to one open file, so the watch is the one process of the prefix that opens the scanner's node:
// it serves the device at its interface path over the prefix's USB link (link.h), and the HAL
// service's button thread, its clients and the driver of any other process share that one claim
// as handles of one device do; the driver's exclusive-use semaphore alone decides who scans. The
// node is opened while some process has a handle to the device, and released with the last one.
// An open refused by something outside the prefix (another program or a kernel driver holds the
// interface, or the node's rights keep this account out) leaves its reason, naming the node, for
// the program that saw it fail (open_refusal.h).
#pragma once

#include <memory>
#include <string>

namespace platform {

class LibusbContext;
class UsbBackend;

class OwnedScanner {
public:
    // Null, with one line on standard error, when the device cannot be served. accessAdvice: what
    // the reason of an open the node's rights refuse goes on to say (platform/usb/access_advice.h).
    static std::unique_ptr<OwnedScanner> Serve(const std::u16string& devicePath, const std::string& node,
                                               const std::string& accessAdvice);
    // Stops serving: the device is gone for every process that had it open, and its node released.
    ~OwnedScanner();
    OwnedScanner(const OwnedScanner&) = delete;
    OwnedScanner& operator=(const OwnedScanner&) = delete;

private:
    OwnedScanner(std::u16string devicePath, std::unique_ptr<LibusbContext> context);

    const std::u16string m_devicePath;
    // The device's own context, made at its arrival: one made earlier may not know the device.
    std::unique_ptr<LibusbContext> m_context;
};

} // namespace platform
