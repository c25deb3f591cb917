// DeviceFile: starting its requests, cancelling the calling thread's requests or a pipe's
// transfers, and what the close gives back.
#include "platform/usb/device_file_object.h"

#include "platform/kernel32/process/threads.h"
#include "platform/kernel32/sync/events.h"
#include "platform/winapi/errors.h"
#include "platform/winapi/overlapped_status.h"

namespace platform {

DeviceFile::DeviceFile(std::shared_ptr<UsbDeviceNode> node, bool read, bool write)
    : m_node(std::move(node)), m_bRead(read), m_bWrite(write) {}

std::shared_ptr<UsbRequest> DeviceFile::Start(UsbRequestKind kind, UsbPipe pipe, BYTE* inBuffer,
                                              const BYTE* outData, DWORD length, OVERLAPPED& overlapped,
                                              std::shared_ptr<Event> event, UsbReadHead head) {
    MarkOverlappedPending(overlapped);
    event->Reset();
    auto request =
        std::make_shared<UsbRequest>(kind, pipe, inBuffer, outData, length, &overlapped, event, head);
    if (!m_node->Track(this, request)) {
        // Nothing was started: the record must not read as pending to a later look.
        MarkOverlappedDone(overlapped, ERROR_DEVICE_NOT_CONNECTED, 0);
        SetLastError(ERROR_DEVICE_NOT_CONNECTED);
        return nullptr;
    }
    m_node->Backend().Submit(request);
    return request;
}

void DeviceFile::CancelCallingThreadRequests() {
    const DWORD threadId = GetCurrentThreadId();
    CancelAndCollect([&](const UsbDeviceNode::Pending& pending) {
        return pending.owner == this && pending.threadId == threadId;
    });
}

void DeviceFile::CancelPipeTransfers(UsbPipe pipe) {
    const UsbRequestKind transfer =
        pipe == UsbPipe::BulkIn ? UsbRequestKind::BulkIn : UsbRequestKind::BulkOut;
    CancelAndCollect(
        [&](const UsbDeviceNode::Pending& pending) { return pending.request->Kind() == transfer; });
}

void DeviceFile::OnClose() {
    // The backend's close waits for what is given up here, as the device's last handle goes.
    AbortUsbRequests(m_node->Backend(), m_node->TakePending([&](const UsbDeviceNode::Pending& pending) {
        return pending.owner == this;
    }),
                     ERROR_OPERATION_ABORTED);
    m_node->ReleaseHandle(this);
    m_node->Backend().Close();
}

void DeviceFile::CancelAndCollect(const std::function<bool(const UsbDeviceNode::Pending&)>& match) {
    const std::vector<std::shared_ptr<UsbRequest>> requests = m_node->TakePending(match);
    AbortUsbRequests(m_node->Backend(), requests, ERROR_OPERATION_ABORTED);
    // A cancel ends when the device has given the requests back, not when it was asked for.
    if (!requests.empty()) {
        m_node->Backend().AwaitAborted(requests);
    }
}

} // namespace platform
