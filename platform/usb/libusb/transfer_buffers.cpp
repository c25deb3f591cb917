#include "platform/usb/libusb/transfer_buffers.h"

#include <algorithm>
#include <new>

namespace platform {
namespace {

// A driver has a read or two in flight; a larger buffer (a big download's answer) is given back.
constexpr std::size_t kMaxKept = 2;
constexpr std::size_t kMaxKeptBytes = 4u << 20;

} // namespace

TransferBuffers::Buffer TransferBuffers::Take(std::size_t size) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto fits = std::find_if(m_kept.begin(), m_kept.end(),
                                       [&](const Buffer& kept) { return kept.capacity >= size; });
        if (fits != m_kept.end()) {
            Buffer buffer = std::move(*fits);
            m_kept.erase(fits);
            return buffer;
        }
    }
    Buffer buffer;
    // Not value-initialised: see the head of the header.
    buffer.bytes.reset(new (std::nothrow) unsigned char[std::max<std::size_t>(size, 1)]);
    buffer.capacity = buffer.bytes != nullptr ? size : 0;
    return buffer;
}

void TransferBuffers::Give(Buffer buffer) {
    if (buffer.bytes == nullptr || buffer.capacity > kMaxKeptBytes) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_kept.size() < kMaxKept) {
        m_kept.push_back(std::move(buffer));
        return;
    }
    // The smallest kept one goes, if this one is larger.
    const auto smallest =
        std::min_element(m_kept.begin(), m_kept.end(),
                         [](const Buffer& a, const Buffer& b) { return a.capacity < b.capacity; });
    if (smallest->capacity < buffer.capacity) {
        *smallest = std::move(buffer);
    }
}

} // namespace platform
