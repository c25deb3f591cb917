// Puts the sides of a job together from their chunks: each chunk's metadata says which sheet and
// side it belongs to and where its bytes go. When the device's data come slower than the host
// reads them the driver hands out the chunks of a sheet's two sides by turns, so each side in
// progress is held on its own and checked against its own offsets; a side is complete when the
// chunk that ends it arrives.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "tools/krnscan/ChunkMetadata.h"
#include "tools/krnscan/SideBufferPool.h"

namespace krnscan {

struct ScannedSide {
    // The metadata of the side's last chunk: the layout, the side's totals and the sheet's condition.
    ChunkMetadata meta;
    std::vector<unsigned char> bytes;
};

class SideAssembler {
public:
    // Without a pool every side takes fresh memory.
    explicit SideAssembler(SideBufferPool* pool = nullptr) : m_pool(pool) {}

    // A side larger than this is refused rather than held in memory.
    static constexpr std::size_t kMaxSideBytes = std::size_t{1} << 30;
    // Sides in progress at once: the two of a sheet, with room for the second window of automatic
    // colour; more means chunks of sheets that never end.
    static constexpr std::size_t kMaxSidesInProgress = 4;

    // False, with a one-line reason, when the chunk does not continue its side (a gap or an
    // overlap), the side grows beyond the limit or too many sides are in progress.
    bool Add(const ChunkMetadata& meta, const unsigned char* data, std::size_t size, std::string* error);
    bool InProgress(const ChunkMetadata& meta) const;
    bool Empty() const { return m_sides.empty(); }
    // The side of the chunk's sheet and side as assembled so far, the chunk's metadata its own;
    // it is no longer in progress. Nothing when it is not in progress.
    std::optional<ScannedSide> Take(const ChunkMetadata& meta);
    // "sheet 2's back" and the like, for every side still in progress.
    std::string Unfinished() const;

private:
    SideBufferPool* m_pool;
    std::vector<ScannedSide> m_sides;
};

} // namespace krnscan
