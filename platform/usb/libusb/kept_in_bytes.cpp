// KeptInBytes: taking the first bytes, appending what came, putting back what a read gave up, and
// clearing.
#include "platform/usb/libusb/kept_in_bytes.h"

#include <algorithm>

namespace platform {

std::vector<unsigned char> KeptInBytes::Take(std::size_t size, bool* bEnded) {
    const std::size_t taken = std::min(size, m_bytes.size());
    std::vector<unsigned char> bytes(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(taken));
    m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(taken));
    *bEnded = m_bEnded;
    // The end mark belongs to the last kept byte: with 10 bytes kept and ended, taking 4 leaves it
    // set for the other 6, and taking those clears it.
    m_bEnded = m_bEnded && !m_bytes.empty();
    return bytes;
}

void KeptInBytes::Append(const unsigned char* bytes, std::size_t size, bool bEnded) {
    // An empty append leaves the end mark of the bytes already kept as it was.
    if (size == 0) {
        return;
    }
    m_bytes.insert(m_bytes.end(), bytes, bytes + size);
    m_bEnded = bEnded;
}

void KeptInBytes::PutBack(const unsigned char* bytes, std::size_t size, bool bEnded) {
    // Tested before the insert, which would make the line non-empty and so lose the returned
    // bytes' own mark.
    if (m_bytes.empty()) {
        m_bEnded = bEnded;
    }
    m_bytes.insert(m_bytes.begin(), bytes, bytes + size);
}

void KeptInBytes::Clear() {
    m_bytes.clear();
    m_bEnded = false;
}

} // namespace platform
