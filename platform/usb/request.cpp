// UsbRequest (backend.h): completing it once, with the bytes a read received or the count a write
// moved, its OVERLAPPED record marked and its event set; and what a completed request reports.
#include <algorithm>
#include <cstring>

#include "platform/kernel32/sync/events.h"
#include "platform/usb/backend.h"
#include "platform/winapi/overlapped_status.h"

namespace platform {

// Receive, which brings a read's data, and Finish, which brings none, both end in Complete, where
// m_mutex and m_bDone let the first caller win and hand false to later ones. The winner copies the
// data, records the result, marks the OVERLAPPED record, sets the event and drops the caller's
// pointers, so a late answer cannot reach buffers the caller has taken back. Bytes to write are
// copied here, so the caller's outData is not needed afterwards.
UsbRequest::UsbRequest(UsbRequestKind kind, UsbPipe pipe, BYTE* inBuffer, const BYTE* outData, DWORD length,
                       OVERLAPPED* overlapped, std::shared_ptr<Event> event, UsbReadHead head)
    : m_kind(kind), m_pipe(pipe), m_length(length),
      m_pInBuffer(kind == UsbRequestKind::BulkIn ? inBuffer : nullptr), m_pOverlapped(overlapped),
      m_event(std::move(event)) {
    if (kind == UsbRequestKind::BulkIn && head.bytes != nullptr) {
        m_head = {head.bytes, std::min(head.length, length)};
    }
    if (kind == UsbRequestKind::BulkOut && outData != nullptr) {
        m_outData.assign(outData, outData + length);
    }
}

bool UsbRequest::Receive(const BYTE* data, DWORD size, DWORD error) {
    return Complete(error, data, data != nullptr ? size : 0);
}

bool UsbRequest::Finish(DWORD error, DWORD bytesTransferred) {
    // Complete gets no data from here, so a read must count zero bytes, or the copy there would
    // read through a null pointer.
    if (m_kind == UsbRequestKind::BulkIn) {
        bytesTransferred = 0;
    }
    return Complete(error, nullptr, bytesTransferred);
}

bool UsbRequest::Complete(DWORD error, const BYTE* data, DWORD bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bDone) {
        return false;
    }
    bytes = std::min(bytes, m_length);
    if (m_kind == UsbRequestKind::BulkIn && bytes > 0) {
        // m_length spans head and buffer together: with length 5, a head of 3 and 7 bytes
        // arriving, 3 go to the head, 2 to the buffer and 2 are dropped.
        const DWORD headBytes = std::min(bytes, m_head.length);
        if (headBytes > 0) {
            std::memcpy(m_head.bytes, data, headBytes);
        }
        if (bytes > headBytes) {
            std::memcpy(m_pInBuffer, data + headBytes, bytes - headBytes);
        }
    }
    m_bDone = true;
    m_dwError = error;
    m_dwBytes = bytes;
    if (m_pOverlapped != nullptr) {
        MarkOverlappedDone(*m_pOverlapped, error, bytes);
    }
    if (m_event != nullptr) {
        m_event->Set();
    }
    m_pInBuffer = nullptr;
    m_head = {};
    m_pOverlapped = nullptr;
    m_event.reset();
    return true;
}

bool UsbRequest::IsDone() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bDone;
}

DWORD UsbRequest::Error() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dwError;
}

DWORD UsbRequest::BytesTransferred() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dwBytes;
}

} // namespace platform
