#include "tools/krnscan/SideBufferPool.h"

#include <algorithm>
#include <utility>

namespace krnscan {

std::vector<unsigned char> SideBufferPool::Take(std::size_t bytes) {
    std::vector<unsigned char> buffer;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // The largest kept buffer: sides of one job are alike, so it usually has room.
        const auto largest = std::max_element(m_kept.begin(), m_kept.end(), [](const auto& a, const auto& b) {
            return a.capacity() < b.capacity();
        });
        if (largest != m_kept.end()) {
            buffer = std::move(*largest);
            m_kept.erase(largest);
        }
    }
    buffer.reserve(bytes);
    return buffer;
}

void SideBufferPool::Give(std::vector<unsigned char>&& buffer) {
    buffer.clear();
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_kept.size() < kMaxKept && buffer.capacity() != 0) {
        m_kept.push_back(std::move(buffer));
    }
}

} // namespace krnscan
