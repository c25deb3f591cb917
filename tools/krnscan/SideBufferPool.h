// Side buffers handed back once their side is written, for the next sides of the job: a side is
// tens of megabytes, and memory taken fresh for every side costs a page fault for every few
// kilobytes copied into it. The reader takes, the writers' threads give back.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/core/kept_buffers.h"

namespace krnscan {

class SideBufferPool {
public:
    // Buffers kept: the sides in progress and those queued for writing are the most a job holds.
    static constexpr platform::KeptBufferLimits kLimits{6};

    // An empty buffer with room for at least bytes (a kept one when there is).
    std::vector<unsigned char> Take(std::size_t bytes);
    // Keeps the buffer's memory for a later side (its contents are dropped).
    void Give(std::vector<unsigned char>&& buffer);

private:
    platform::KeptBuffers<std::vector<unsigned char>> m_kept{kLimits};
};

} // namespace krnscan
