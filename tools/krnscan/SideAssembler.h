// Puts a side together from its chunks: each chunk's metadata says which sheet and side it
// belongs to and where its bytes go; the side is complete when the chunk that ends it arrives.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tools/krnscan/ChunkMetadata.h"

namespace krnscan {

struct ScannedSide {
    // The metadata of the side's last chunk: the layout and the side's totals.
    ChunkMetadata meta;
    std::vector<unsigned char> bytes;
};

class SideAssembler {
public:
    // A side larger than this is refused rather than held in memory.
    static constexpr std::size_t kMaxSideBytes = std::size_t{1} << 30;

    // False, with a one-line reason, when the chunk does not continue the side being assembled
    // (another sheet or side, a gap or an overlap) or the side grows beyond the limit.
    bool Add(const ChunkMetadata& meta, const unsigned char* data, std::size_t size, std::string* error);
    bool Empty() const { return !m_started; }
    // The side assembled so far; the assembler starts afresh.
    ScannedSide Take();

private:
    bool m_started = false;
    ScannedSide m_side;
};

} // namespace krnscan
