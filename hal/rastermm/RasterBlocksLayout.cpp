// Laying out the header, table and blocks of a raster blocks buffer, and checking a layout found in one.
#include "hal/rastermm/RasterBlocksLayout.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "interfaces/SharedMemoryRange.h"

namespace rastermm {
namespace {

constexpr char kMagic[8] = {'K', 'R', 'N', 'R', 'B', 'L', 'K', '1'};
constexpr std::uint32_t kVersion = 1;
// Blocks start on this boundary after the table.
constexpr std::uint64_t kBlockAlignment = 64;

static_assert(sizeof(RasterBlocksHeader) % alignof(std::uint64_t) == 0);
static_assert(sizeof(RasterBlockEntry) % alignof(std::uint64_t) == 0);

bool TableBytes(std::uint64_t blockCount, std::uint64_t* bytes) {
    return !__builtin_mul_overflow(blockCount, sizeof(RasterBlockEntry), bytes);
}

// Where the first block goes behind a table at tableOffset.
bool FirstBlockOffset(std::uint64_t tableOffset, std::uint64_t blockCount, std::uint64_t* offset) {
    std::uint64_t table = 0;
    std::uint64_t end = 0;
    std::uint64_t padded = 0;
    if (!TableBytes(blockCount, &table) || !krn_interfaces::CheckedEnd(tableOffset, table, &end) ||
        !krn_interfaces::CheckedEnd(end, kBlockAlignment - 1, &padded)) {
        return false;
    }
    *offset = padded & ~(kBlockAlignment - 1);
    return true;
}

} // namespace

bool RasterLayoutBytes(std::uint64_t blockSize, std::uint64_t blockCount, std::uint64_t* bytes) {
    std::uint64_t first = 0;
    std::uint64_t blocks = 0;
    return blockSize != 0 && blockCount != 0 && blockCount <= kMaxRasterBlocks &&
           FirstBlockOffset(sizeof(RasterBlocksHeader), blockCount, &first) &&
           !__builtin_mul_overflow(blockSize, blockCount, &blocks) &&
           krn_interfaces::CheckedEnd(first, blocks, bytes);
}

void FormatRasterLayout(std::uint8_t* data, std::uint64_t blockSize, std::uint64_t blockCount) {
    RasterBlocksHeader header{};
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.version = kVersion;
    header.blockCount = blockCount;
    header.blockSize = blockSize;
    header.tableOffset = sizeof(RasterBlocksHeader);
    std::memcpy(data, &header, sizeof header);
    std::uint64_t offset = 0;
    FirstBlockOffset(header.tableOffset, blockCount, &offset);
    for (std::uint64_t i = 0; i < blockCount; ++i, offset += blockSize) {
        RasterBlockEntry entry{};
        entry.dataOffset = offset;
        std::memcpy(data + header.tableOffset + i * sizeof(RasterBlockEntry), &entry, sizeof entry);
    }
}

bool ReadRasterLayout(const std::uint8_t* data, std::uint64_t dataSize, RasterGeometry* geometry) {
    if (dataSize < sizeof(RasterBlocksHeader)) {
        return false;
    }
    RasterBlocksHeader header{};
    std::memcpy(&header, data, sizeof header); // once: the other side may change it meanwhile
    std::uint64_t tableBytes = 0;
    std::uint64_t tableEnd = 0;
    if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0 || header.version != kVersion ||
        header.blockSize == 0 || header.blockCount == 0 || header.blockCount > kMaxRasterBlocks ||
        header.tableOffset < sizeof header || header.tableOffset % alignof(std::uint64_t) != 0 ||
        !TableBytes(header.blockCount, &tableBytes) ||
        !krn_interfaces::CheckedEnd(header.tableOffset, tableBytes, &tableEnd) || tableEnd > dataSize) {
        return false;
    }
    RasterGeometry read;
    read.blockSize = header.blockSize;
    read.tableOffset = header.tableOffset;
    read.blockOffsets.reserve(header.blockCount);
    for (std::uint64_t i = 0; i < header.blockCount; ++i) {
        std::uint64_t offset = 0;
        std::memcpy(&offset, data + header.tableOffset + i * sizeof(RasterBlockEntry), sizeof offset);
        // A block lies behind the table and within the data.
        if (offset < tableEnd || !krn_interfaces::RangeWithin(offset, header.blockSize, dataSize)) {
            return false;
        }
        read.blockOffsets.push_back(offset);
    }
    std::vector<std::uint64_t> sorted = read.blockOffsets;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        if (sorted[i] - sorted[i - 1] < header.blockSize) {
            return false; // two blocks overlap
        }
    }
    *geometry = std::move(read);
    return true;
}

RasterBlockEntry* SharedRasterBlocks::Entry(std::uint64_t index) const {
    return reinterpret_cast<RasterBlockEntry*>(m_data + m_geometry.tableOffset +
                                               index * sizeof(RasterBlockEntry));
}

std::uint64_t SharedRasterBlocks::BytesUsed(std::uint64_t index) const {
    return std::atomic_ref<std::uint64_t>(Entry(index)->bytesUsed).load(std::memory_order_relaxed);
}

void SharedRasterBlocks::SetBytesUsed(std::uint64_t index, std::uint64_t bytes) const {
    std::atomic_ref<std::uint64_t>(Entry(index)->bytesUsed).store(bytes, std::memory_order_relaxed);
}

std::int32_t SharedRasterBlocks::Field(std::uint64_t index, RasterField field) const {
    return std::atomic_ref<std::int32_t>(Entry(index)->fields[static_cast<std::size_t>(field)])
        .load(std::memory_order_relaxed);
}

void SharedRasterBlocks::SetField(std::uint64_t index, RasterField field, std::int32_t value) const {
    std::atomic_ref<std::int32_t>(Entry(index)->fields[static_cast<std::size_t>(field)])
        .store(value, std::memory_order_relaxed);
}

std::int32_t SharedRasterBlocks::SessionBoundary() const {
    auto* header = reinterpret_cast<RasterBlocksHeader*>(m_data);
    return std::atomic_ref<std::int32_t>(header->sessionBoundary).load(std::memory_order_relaxed);
}

void SharedRasterBlocks::SetSessionBoundary(std::int32_t boundary) const {
    auto* header = reinterpret_cast<RasterBlocksHeader*>(m_data);
    std::atomic_ref<std::int32_t>(header->sessionBoundary).store(boundary, std::memory_order_relaxed);
}

} // namespace rastermm
