// The shared memory that carries a connection's bulk-in bytes: the serving side makes it and
// its backend writes each read straight into a room of it; the client maps it read-only and
// copies a completed read's bytes out into the caller's buffer. Only headers cross the socket,
// so a chunk of image data is neither copied through the kernel twice nor split into socket-
// sized pieces that wake both sides again and again.
//
// The memory is sealed against growing and shrinking, so the client's view can never fault;
// the serving side never reads it, so what a client could write into it through the descriptor
// harms only that client's own reads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/unique_fd.h"
#include "platform/winapi/types.h"

namespace platform::usb_remote {

class TransferArea {
public:
    TransferArea() = default;
    ~TransferArea();
    TransferArea(TransferArea&& other) noexcept;
    TransferArea& operator=(TransferArea&& other) noexcept;
    TransferArea(const TransferArea&) = delete;
    TransferArea& operator=(const TransferArea&) = delete;

    // The serving side's area of kTransferAreaBytes, writable; invalid when it cannot be had.
    static TransferArea Create();
    // The client's read-only view of the area the server passed; invalid unless the descriptor
    // is sealed memory of exactly kTransferAreaBytes.
    static TransferArea MapReceived(UniqueFd memory);

    bool IsValid() const { return m_bytes != nullptr; }
    int Descriptor() const { return m_memory.Get(); }
    BYTE* Bytes() const { return m_bytes; }
    std::size_t Size() const { return m_size; }
    // Whether [offset, offset + length) lies inside the area.
    bool Holds(std::uint64_t offset, std::uint64_t length) const;

private:
    TransferArea(UniqueFd memory, BYTE* bytes, std::size_t size);
    void Unmap();

    UniqueFd m_memory;
    BYTE* m_bytes = nullptr;
    std::size_t m_size = 0;
};

} // namespace platform::usb_remote
