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
                                              std::shared_ptr<Event> event) {
    MarkOverlappedPending(overlapped);
    event->Reset();
    auto request = std::make_shared<UsbRequest>(kind, pipe, inBuffer, outData, length, &overlapped, event);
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
    AbortUsbRequests(m_node->Backend(), m_node->TakePending([&](const UsbDeviceNode::Pending& pending) {
        return pending.owner == this && pending.threadId == threadId;
    }),
                     ERROR_OPERATION_ABORTED);
}

void DeviceFile::CancelPipeTransfers(UsbPipe pipe) {
    const UsbRequestKind transfer =
        pipe == UsbPipe::BulkIn ? UsbRequestKind::BulkIn : UsbRequestKind::BulkOut;
    AbortUsbRequests(m_node->Backend(), m_node->TakePending([&](const UsbDeviceNode::Pending& pending) {
        return pending.request->Kind() == transfer;
    }),
                     ERROR_OPERATION_ABORTED);
}

void DeviceFile::OnClose() {
    AbortUsbRequests(m_node->Backend(), m_node->TakePending([&](const UsbDeviceNode::Pending& pending) {
        return pending.owner == this;
    }),
                     ERROR_OPERATION_ABORTED);
    m_node->ReleaseHandle(this);
    m_node->Backend().Close();
}

} // namespace platform
