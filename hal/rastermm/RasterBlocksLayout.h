// How raster blocks lie in a shared buffer's data: a header (block size and count, the session
// boundary the blocks reached, where the table is), a table with one entry per block (where its
// bytes are, how many are filled, its descriptor), then the blocks.
//
// The process that lays the blocks out writes the layout; every process that attaches reads the
// header and the table once, checks them against the buffer's size (sizes within the buffer,
// blocks that neither overlap each other nor the header and the table, offsets that do not wrap)
// and keeps its own copy of the geometry. What stays shared and may change at any time are the
// filled-byte counts, the descriptors and the session boundary; those are read and written as
// single aligned words.
#pragma once

#include <cstdint>
#include <vector>

#include "hal/rastermm/RasterBlockFace.h"

namespace rastermm {

// The most blocks one buffer may hold.
inline constexpr std::uint64_t kMaxRasterBlocks = 65536;

struct RasterBlocksHeader {
    char magic[8];
    std::uint32_t version;
    std::int32_t sessionBoundary;
    std::uint64_t blockCount;
    std::uint64_t blockSize;
    std::uint64_t tableOffset;
};

struct RasterBlockEntry {
    std::uint64_t dataOffset;
    std::uint64_t bytesUsed;
    std::int32_t fields[kRasterFieldCount];
    std::int32_t reserved;
};

// What an attached process keeps of a layout.
struct RasterGeometry {
    std::uint64_t blockSize = 0;
    std::uint64_t tableOffset = 0;
    std::vector<std::uint64_t> blockOffsets;
};

// The data bytes that count blocks of blockSize bytes need; false for a size or count of 0, more
// than kMaxRasterBlocks blocks, or a total that does not fit 64 bits.
bool RasterLayoutBytes(std::uint64_t blockSize, std::uint64_t blockCount, std::uint64_t* bytes);

// Lays the blocks out over data (RasterLayoutBytes long): the blocks follow the table in order,
// empty, with descriptors of zeros, and session boundary 0.
void FormatRasterLayout(std::uint8_t* data, std::uint64_t blockSize, std::uint64_t blockCount);

// Reads and checks the layout in dataSize bytes; false when it is not sound.
bool ReadRasterLayout(const std::uint8_t* data, std::uint64_t dataSize, RasterGeometry* geometry);

// The shared words of an attached layout.
class SharedRasterBlocks {
public:
    SharedRasterBlocks(std::uint8_t* data, RasterGeometry geometry)
        : m_data(data), m_geometry(std::move(geometry)) {}

    std::uint64_t BlockSize() const { return m_geometry.blockSize; }
    std::uint64_t BlockCount() const { return m_geometry.blockOffsets.size(); }
    std::uint8_t* Block(std::uint64_t index) const { return m_data + m_geometry.blockOffsets[index]; }

    std::uint64_t BytesUsed(std::uint64_t index) const;
    void SetBytesUsed(std::uint64_t index, std::uint64_t bytes) const;
    std::int32_t Field(std::uint64_t index, RasterField field) const;
    void SetField(std::uint64_t index, RasterField field, std::int32_t value) const;
    std::int32_t SessionBoundary() const;
    void SetSessionBoundary(std::int32_t boundary) const;

private:
    RasterBlockEntry* Entry(std::uint64_t index) const;

    std::uint8_t* m_data;
    RasterGeometry m_geometry;
};

} // namespace rastermm
