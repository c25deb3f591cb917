// Take and Give: a kept buffer reused when there is one, reserved for the side's expected bytes; a given one
// emptied and kept.
#include "tools/krnscan/SideBufferPool.h"

#include <optional>
#include <utility>

namespace krnscan {

std::vector<unsigned char> SideBufferPool::Take(std::size_t bytes) {
    std::vector<unsigned char> buffer;
    if (std::optional<std::vector<unsigned char>> kept = m_kept.Take(bytes)) {
        buffer = std::move(*kept);
    }
    buffer.reserve(bytes);
    return buffer;
}

void SideBufferPool::Give(std::vector<unsigned char>&& buffer) {
    buffer.clear();
    m_kept.Give(std::move(buffer));
}

} // namespace krnscan
