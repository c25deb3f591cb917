// The object behind one handle to a device file: the device it names, the access it was opened
// with, and the requests it starts.
#pragma once

#include <functional>
#include <memory>

#include "platform/core/kernel_object.h"
#include "platform/usb/backend.h"
#include "platform/usb/device_node.h"

namespace platform {

class DeviceFile final : public KernelObject {
public:
    DeviceFile(std::shared_ptr<UsbDeviceNode> node, bool read, bool write);

    bool CanRead() const { return m_bRead; }
    bool CanWrite() const { return m_bWrite; }

    // Marks the record pending, resets its event and hands the request to the backend. Null, with
    // ERROR_DEVICE_NOT_CONNECTED, when the device has gone.
    std::shared_ptr<UsbRequest> Start(UsbRequestKind kind, UsbPipe pipe, BYTE* inBuffer, const BYTE* outData,
                                      DWORD length, OVERLAPPED& overlapped, std::shared_ptr<Event> event,
                                      UsbReadHead head = {});

    // CancelIo: the requests of this handle that the calling thread issued.
    void CancelCallingThreadRequests();
    // The transfers of one pipe, on every handle of the device.
    void CancelPipeTransfers(UsbPipe pipe);

    // The handle's pending requests end with ERROR_OPERATION_ABORTED and the device is told.
    void OnClose() override;

private:
    // Aborts the pending requests that match and waits until the device has given them back.
    void CancelAndCollect(const std::function<bool(const UsbDeviceNode::Pending&)>& match);

    const std::shared_ptr<UsbDeviceNode> m_node;
    const bool m_bRead;
    const bool m_bWrite;
};

} // namespace platform
