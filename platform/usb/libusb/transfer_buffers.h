// The bulk-in buffers of a device's transfers, kept from one transfer to the next: a driver reads
// chunk after chunk of the same size, and a fresh buffer each time would cost an allocation and
// the first touch of every page. A buffer is never cleared: libusb writes what the device sends,
// and only that is copied out.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

class TransferBuffers {
public:
    struct Buffer {
        std::unique_ptr<unsigned char[]> bytes;
        std::size_t capacity = 0;
    };

    // A buffer of at least size bytes, a kept one when one is large enough; empty when the memory
    // cannot be had.
    Buffer Take(std::size_t size);
    // Keeps the buffer for a later transfer, unless enough are kept already or it is too large.
    void Give(Buffer buffer);

private:
    std::mutex m_mutex;
    std::vector<Buffer> m_kept;
};

} // namespace platform
