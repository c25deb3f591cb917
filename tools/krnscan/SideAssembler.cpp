#include "tools/krnscan/SideAssembler.h"

#include <utility>

namespace krnscan {

bool SideAssembler::Add(const ChunkMetadata& meta, const unsigned char* data, std::size_t size,
                        std::string* error) {
    if (m_started && (meta.page != m_side.meta.page || meta.back != m_side.meta.back)) {
        *error = "a chunk of sheet " + std::to_string(meta.page) + " came before sheet " +
                 std::to_string(m_side.meta.page) + "'s side was complete";
        return false;
    }
    if (meta.numberOfBytes != size || meta.byteOffset != m_side.bytes.size()) {
        *error = "a chunk of sheet " + std::to_string(meta.page) + " says it holds " +
                 std::to_string(meta.numberOfBytes) + " bytes at " + std::to_string(meta.byteOffset) +
                 ", not " + std::to_string(size) + " at " + std::to_string(m_side.bytes.size());
        return false;
    }
    if (size > kMaxSideBytes - m_side.bytes.size()) {
        *error = "a side of sheet " + std::to_string(meta.page) + " is larger than " +
                 std::to_string(kMaxSideBytes) + " bytes";
        return false;
    }
    m_started = true;
    m_side.meta = meta;
    m_side.bytes.insert(m_side.bytes.end(), data, data + size);
    return true;
}

ScannedSide SideAssembler::Take() {
    ScannedSide side = std::move(m_side);
    m_side = {};
    m_started = false;
    return side;
}

} // namespace krnscan
