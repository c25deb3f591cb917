// OwnedScanner: serving the bus device at its interface path, keeping the outcome of each open for
// the prefix's programs, and stopping the server.
#include "platform/server/usbwatch/owned_scanner.h"

#include <cstdio>

#include "platform/text/unicode.h"
#include "platform/usb/libusb/libusb_backend.h"
#include "platform/usb/libusb/libusb_context.h"
#include "platform/usb/remote/link.h"
#include "platform/usb/remote/open_refusal.h"
#include "platform/win32.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

// The device as the link serves it: every open is the bus device's, and the outcome of each one
// is kept for the programs of the prefix to read.
class RefusalKeepingBackend final : public UsbBackend {
public:
    RefusalKeepingBackend(std::shared_ptr<LibusbBackend> device, std::u16string devicePath, std::string node,
                          std::string accessAdvice)
        : m_device(std::move(device)), m_devicePath(std::move(devicePath)), m_node(std::move(node)),
          m_accessAdvice(std::move(accessAdvice)) {}
    ~RefusalKeepingBackend() override { RecordUsbOpenRefusal(m_devicePath, ""); }

    DWORD Open() override {
        const DWORD error = m_device->Open();
        RecordUsbOpenRefusal(m_devicePath, Reason(error));
        return error;
    }
    void Close() override { m_device->Close(); }
    void Submit(const std::shared_ptr<UsbRequest>& request) override { m_device->Submit(request); }
    void Abort(const std::shared_ptr<UsbRequest>& request) override { m_device->Abort(request); }
    void AwaitAborted(const std::vector<std::shared_ptr<UsbRequest>>& requests) override {
        m_device->AwaitAborted(requests);
    }

private:
    std::string Reason(DWORD error) const {
        switch (error) {
        case 0:
            return {};
        case ERROR_BUSY:              // another open file claimed the interface
        case ERROR_SHARING_VIOLATION: // a kernel driver is bound to it
            return m_node + " is held by another program or a kernel driver";
        case ERROR_NOT_READY:
            return m_node + " has no active configuration";
        case ERROR_ACCESS_DENIED:
            return m_node + " may not be opened by the account of the platform server; " + m_accessAdvice;
        default:
            return m_node + " cannot be opened (error " + std::to_string(error) + ")";
        }
    }

    const std::shared_ptr<LibusbBackend> m_device;
    const std::u16string m_devicePath;
    const std::string m_node;
    const std::string m_accessAdvice;
};

} // namespace

OwnedScanner::OwnedScanner(std::u16string devicePath, std::unique_ptr<LibusbContext> context)
    : m_devicePath(std::move(devicePath)), m_context(std::move(context)) {}

std::unique_ptr<OwnedScanner> OwnedScanner::Serve(const std::u16string& devicePath, const std::string& node,
                                                  const std::string& accessAdvice) {
    const std::string name = Utf16ToUtf8(devicePath);
    const std::optional<UsbDeviceName> parsed = ParseUsbInterfacePath(devicePath);
    std::unique_ptr<LibusbContext> context = LibusbContext::Create();
    if (!parsed || context == nullptr) {
        std::fprintf(stderr, "platform-usbwatch: %s cannot be served: no USB support\n", name.c_str());
        return nullptr;
    }
    auto device = std::make_shared<LibusbBackend>(*context, *parsed, accessAdvice);
    std::unique_ptr<OwnedScanner> owned(new OwnedScanner(devicePath, std::move(context)));
    // A server left by a departure this watch did not hear of ends first: the path is this one's.
    StopServingUsbBackend(devicePath);
    if (!ServeUsbBackend(devicePath,
                         std::make_shared<RefusalKeepingBackend>(device, devicePath, node, accessAdvice))) {
        std::fprintf(stderr, "platform-usbwatch: %s cannot be served (error %u)\n", name.c_str(),
                     static_cast<unsigned>(GetLastError()));
        return nullptr;
    }
    return owned;
}

OwnedScanner::~OwnedScanner() {
    // The server's sessions close what their clients left open, and the backend goes with the
    // server, before the context does.
    StopServingUsbBackend(m_devicePath);
}

} // namespace platform
