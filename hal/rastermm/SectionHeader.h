// The header at the start of a shared buffer's section: what the buffer is, where its data lie
// and its full name.
#pragma once

#include <cstdint>
#include <string>

namespace rastermm {

inline constexpr std::size_t kBufferNameCapacity = 264; // characters, terminator included

struct SectionHeader {
    char magic[8];
    std::uint32_t version;
    std::uint32_t headerSize;
    std::uint64_t dataOffset;
    std::uint64_t dataSize;
    char16_t name[kBufferNameCapacity];
};

// A header for a buffer of that name and data size, whose data start at dataOffset.
SectionHeader MakeSectionHeader(std::u16string_view name, std::uint64_t dataOffset, std::uint64_t dataSize);

// Whether a header read from a section of sectionSize bytes, opened by the name expected, is
// sound: this kind and version, data at dataOffset that end within the section, and a name that
// is terminated within its field and is the one expected.
bool SectionHeaderIsSound(const SectionHeader& header, std::uint64_t sectionSize, std::uint64_t dataOffset,
                          std::u16string_view expected);

} // namespace rastermm
