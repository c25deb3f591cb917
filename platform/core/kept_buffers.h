// Buffers given back once used, kept for the next user that needs as much room: code that fills
// buffer after buffer of about one size pays for an allocation, and the first touch of every page,
// once instead of every time. What is kept has limits, the user's to choose: how many buffers,
// and how large one may be (a larger one is let go). Taking moves a buffer out of the keeping, so
// no buffer ever has two users. Any thread may take or give.
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

struct KeptBufferLimits {
    std::size_t maxBuffers = 0;
    std::size_t maxBufferBytes = std::numeric_limits<std::size_t>::max();
};

// Buffer is movable and tells its room with capacity().
template <class Buffer> class KeptBuffers {
public:
    explicit KeptBuffers(KeptBufferLimits limits) : m_limits(limits) {}

    // The smallest kept buffer with room for bytes, now the caller's; none when no kept one has
    // that much room. Its contents are what its last user left.
    std::optional<Buffer> Take(std::size_t bytes) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        auto best = m_kept.end();
        for (auto it = m_kept.begin(); it != m_kept.end(); ++it) {
            if (it->capacity() >= bytes && (best == m_kept.end() || it->capacity() < best->capacity())) {
                best = it;
            }
        }
        if (best == m_kept.end()) {
            return std::nullopt;
        }
        std::optional<Buffer> taken(std::move(*best));
        m_kept.erase(best);
        return taken;
    }

    // Keeps the buffer for a later Take, unless it is larger than a kept buffer may be. When as
    // many are kept as may be, it takes the place of the smallest, if it is larger.
    void Give(Buffer buffer) {
        const std::size_t capacity = buffer.capacity();
        if (capacity == 0 || capacity > m_limits.maxBufferBytes || m_limits.maxBuffers == 0) {
            return;
        }
        // The buffer that goes is freed outside the lock.
        Buffer dropped;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (m_kept.size() < m_limits.maxBuffers) {
                m_kept.push_back(std::move(buffer));
                return;
            }
            const auto smallest =
                std::min_element(m_kept.begin(), m_kept.end(), [](const Buffer& a, const Buffer& b) {
                    return a.capacity() < b.capacity();
                });
            if (smallest->capacity() < capacity) {
                dropped = std::exchange(*smallest, std::move(buffer));
            }
        }
    }

    // The room of every buffer kept now.
    std::size_t KeptBytes() const {
        const std::lock_guard<std::mutex> lock(m_mutex);
        std::size_t bytes = 0;
        for (const Buffer& kept : m_kept) {
            bytes += kept.capacity();
        }
        return bytes;
    }

private:
    const KeptBufferLimits m_limits;
    mutable std::mutex m_mutex;
    std::vector<Buffer> m_kept;
};

} // namespace platform
