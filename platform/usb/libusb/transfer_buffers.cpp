// TransferBuffers: a kept buffer of the size asked for, else a new one.
#include "platform/usb/libusb/transfer_buffers.h"

#include <algorithm>
#include <new>

namespace platform {

TransferBuffers::Buffer TransferBuffers::Take(std::size_t size) {
    if (std::optional<Buffer> kept = m_kept.Take(size)) {
        return std::move(*kept);
    }
    Buffer buffer;
    // Not value-initialised: see the head of the header.
    buffer.bytes.reset(new (std::nothrow) unsigned char[std::max<std::size_t>(size, 1)]);
    buffer.size = buffer.bytes != nullptr ? size : 0;
    return buffer;
}

} // namespace platform
