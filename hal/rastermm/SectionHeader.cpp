// Making a section header, and checking one found in a section.
#include "hal/rastermm/SectionHeader.h"

#include <algorithm>
#include <cstring>

#include "interfaces/SharedMemoryRange.h"

namespace rastermm {
namespace {

// Builds the header that opens a shared buffer's section and judges one that was read back. Both
// sides use the magic and version defined here, so changing either, or the size of the struct,
// makes processes built with the older values refuse the buffer.
constexpr char kMagic[8] = {'K', 'R', 'N', 'V', 'B', 'U', 'F', '1'};
constexpr std::uint32_t kVersion = 1;

} // namespace

SectionHeader MakeSectionHeader(std::u16string_view name, std::uint64_t dataOffset, std::uint64_t dataSize) {
    // Zeroing the whole struct terminates the name: at most 263 of its 264 characters are copied
    // below, so the last stays zero.
    SectionHeader header{};
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.version = kVersion;
    header.headerSize = sizeof(SectionHeader);
    header.dataOffset = dataOffset;
    header.dataSize = dataSize;
    std::copy_n(name.data(), std::min(name.size(), kBufferNameCapacity - 1), header.name);
    return header;
}

bool SectionHeaderIsSound(const SectionHeader& header, std::uint64_t sectionSize, std::uint64_t dataOffset,
                          std::u16string_view expected) {
    // With data at 4096 in a section of 8192 bytes, a data size of 4096 just fits and 4097 is
    // refused.
    if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0 || header.version != kVersion ||
        header.headerSize != sizeof(SectionHeader) || header.dataOffset != dataOffset ||
        !krn_interfaces::RangeWithin(header.dataOffset, header.dataSize, sectionSize)) {
        return false;
    }
    const char16_t* end = std::find(header.name, header.name + kBufferNameCapacity, u'\0');
    if (end == header.name + kBufferNameCapacity) {
        return false; // not terminated within its field
    }
    return std::u16string_view(header.name, static_cast<std::size_t>(end - header.name)) == expected;
}

} // namespace rastermm
