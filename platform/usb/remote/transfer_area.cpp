// TransferArea: making the sealed memory on the serving side, mapping it read-only on the client
// once its size and seals are checked, and whether a room lies inside it.
#include "platform/usb/remote/transfer_area.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <utility>

#include "platform/kernel32/file/sealed_memory.h"
#include "platform/usb/remote/protocol.h"

namespace platform::usb_remote {
namespace {

constexpr int kRequiredSeals = F_SEAL_GROW | F_SEAL_SHRINK;

} // namespace

TransferArea::TransferArea(UniqueFd memory, BYTE* bytes, std::size_t size)
    : m_memory(std::move(memory)), m_bytes(bytes), m_size(size) {}

TransferArea::~TransferArea() {
    Unmap();
}

TransferArea::TransferArea(TransferArea&& other) noexcept
    : m_memory(std::move(other.m_memory)), m_bytes(std::exchange(other.m_bytes, nullptr)),
      m_size(std::exchange(other.m_size, 0)) {}

TransferArea& TransferArea::operator=(TransferArea&& other) noexcept {
    if (this != &other) {
        Unmap();
        m_memory = std::move(other.m_memory);
        m_bytes = std::exchange(other.m_bytes, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

void TransferArea::Unmap() {
    if (m_bytes != nullptr) {
        ::munmap(m_bytes, m_size);
        m_bytes = nullptr;
        m_size = 0;
    }
}

TransferArea TransferArea::Create() {
    DWORD error = 0;
    UniqueFd memory = CreateSealedMemory(kTransferAreaBytes, &error);
    if (memory.Get() < 0) {
        return {};
    }
    void* bytes = ::mmap(nullptr, kTransferAreaBytes, PROT_READ | PROT_WRITE, MAP_SHARED, memory.Get(), 0);
    if (bytes == MAP_FAILED) {
        return {};
    }
    return TransferArea(std::move(memory), static_cast<BYTE*>(bytes), kTransferAreaBytes);
}

TransferArea TransferArea::MapReceived(UniqueFd memory) {
    struct stat status {};
    if (memory.Get() < 0 || ::fstat(memory.Get(), &status) != 0 ||
        static_cast<std::uint64_t>(status.st_size) != kTransferAreaBytes) {
        return {};
    }
    // Unsealed memory could be shrunk under the view by its maker, and the next copy would fault.
    const int seals = ::fcntl(memory.Get(), F_GET_SEALS);
    if (seals < 0 || (seals & kRequiredSeals) != kRequiredSeals) {
        return {};
    }
    void* bytes = ::mmap(nullptr, kTransferAreaBytes, PROT_READ, MAP_SHARED, memory.Get(), 0);
    if (bytes == MAP_FAILED) {
        return {};
    }
    return TransferArea(std::move(memory), static_cast<BYTE*>(bytes), kTransferAreaBytes);
}

bool TransferArea::Holds(std::uint64_t offset, std::uint64_t length) const {
    return offset <= m_size && length <= m_size - offset;
}

} // namespace platform::usb_remote
