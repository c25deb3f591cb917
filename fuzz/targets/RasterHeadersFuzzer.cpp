// The headers another process writes into shared memory, through the readers that take them: the
// first byte chooses the metadata buffer of a Read, the header of a shared section (opened by the
// name the section should carry) or the raster-blocks layout, the rest is the memory. A layout that
// reads as sound is then used as an attached process uses it: every block written over its whole
// size and every shared word of its entry read and written, so that a geometry the reader lets
// through but which points outside the memory is caught by the sanitizer.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "hal/rastermm/RasterBlocksLayout.h"
#include "hal/rastermm/SectionHeader.h"
#include "interfaces/MetaDataHeader.h"

namespace {

// Blocks written over in one input: the layout allows many more, each of any size.
constexpr std::uint64_t kMaxBlocksTouched = 64;
constexpr std::u16string_view kExpectedName = u"Local\\KRNVBuffer_fuzz_1";

// The memory as its own allocation of exactly its size, so that a read past it is caught; the
// allocator aligns it at least as a mapped view's words are.
std::vector<std::uint8_t> ExactCopy(std::span<const std::uint8_t> bytes) {
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

void ReadMetaDataBuffer(std::span<const std::uint8_t> bytes) {
    const std::vector<std::uint8_t> memory = ExactCopy(bytes);
    krn_interfaces::MetaDataContents contents;
    if (krn_interfaces::ReadMetaData(bytes.empty() ? nullptr : memory.data(), bytes.size(), &contents) &&
        contents.text.find(u'\0') != std::u16string::npos) {
        __builtin_trap(); // the text ends at its first zero
    }
}

void ReadSectionHeader(std::span<const std::uint8_t> bytes) {
    rastermm::SectionHeader header{};
    std::memcpy(&header, bytes.data(), std::min(bytes.size(), sizeof header));
    // The size the platform reports for the section: what the input holds behind the header.
    const std::uint64_t sectionSize = bytes.size() > sizeof header ? bytes.size() - sizeof header : 0;
    rastermm::SectionHeaderIsSound(header, sectionSize, 4096, kExpectedName);
}

void UseRasterLayout(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> memory = ExactCopy(bytes);
    rastermm::RasterGeometry geometry;
    if (memory.empty() || !rastermm::ReadRasterLayout(memory.data(), memory.size(), &geometry)) {
        return;
    }
    const rastermm::SharedRasterBlocks blocks(memory.data(), geometry);
    for (std::uint64_t i = 0; i < blocks.BlockCount() && i < kMaxBlocksTouched; ++i) {
        blocks.SetBytesUsed(i, blocks.BytesUsed(i) + 1);
        for (std::size_t field = 0; field < rastermm::kRasterFieldCount; ++field) {
            const auto which = static_cast<rastermm::RasterField>(field);
            blocks.SetField(i, which, blocks.Field(i, which));
        }
        std::memset(blocks.Block(i), 0xA5, blocks.BlockSize());
    }
    // Whatever boundary the memory held, read and written back changed; the memory may hold the
    // largest value, one past which is no int.
    const std::int32_t boundary = blocks.SessionBoundary();
    blocks.SetSessionBoundary(boundary == std::numeric_limits<std::int32_t>::max() ? 0 : boundary + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::uint8_t reader = input.Byte();
    const auto memory = input.Rest();
    switch (reader % 3) {
    case 0:
        ReadMetaDataBuffer(memory);
        break;
    case 1:
        ReadSectionHeader(memory);
        break;
    default:
        UseRasterLayout(memory);
        break;
    }
    return 0;
}
