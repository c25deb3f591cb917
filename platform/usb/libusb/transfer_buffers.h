// The bulk-in buffers of a device's transfers, kept from one transfer to the next: a driver reads
// chunk after chunk of the same size, and a fresh buffer each time would cost an allocation and
// the first touch of every page. A buffer is never cleared: libusb writes what the device sends,
// and only that is copied out.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/core/kept_buffers.h"

namespace platform {

class TransferBuffers {
public:
    struct Buffer {
        std::unique_ptr<unsigned char[]> bytes;
        std::size_t size = 0;

        std::size_t capacity() const { return size; }
    };

    // A driver has a read or two in flight; a larger buffer (a big download's answer) is let go.
    static constexpr KeptBufferLimits kLimits{2, std::size_t{4} << 20};

    // A buffer of at least size bytes, a kept one when one is large enough; empty when the memory
    // cannot be had.
    Buffer Take(std::size_t size);
    // Keeps the buffer for a later transfer, within kLimits.
    void Give(Buffer buffer) { m_kept.Give(std::move(buffer)); }
    // The memory kept now.
    std::size_t KeptBytes() const { return m_kept.KeptBytes(); }

private:
    KeptBuffers<Buffer> m_kept{kLimits};
};

} // namespace platform
