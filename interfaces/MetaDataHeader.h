// The metadata buffer of a Read: the service writes, behind a header of five 64-bit words, the
// metadata text of the call (UTF-16, zero-terminated) and the scanner's background data; the
// client reads them back. The buffer is memory that either side can write, so the reader takes
// the header once, checks every offset and length against the buffer's size in 64-bit arithmetic
// that cannot wrap, and reads the text only within its stated length.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace krn_interfaces {

struct MetaDataHeader {
    std::uint64_t textOffset;  // from the start of the buffer
    std::uint64_t textLength;  // in bytes, terminating zero included
    std::uint64_t extraOffset; // from the start of the buffer
    std::uint64_t extraLength; // in bytes
    std::uint64_t sideCode;    // of the extra data: 0 front, 1 back, 2 both (front half first)
};

inline constexpr std::uint64_t kMetaDataHeaderSize = 40;
static_assert(sizeof(MetaDataHeader) == kMetaDataHeaderSize);

// Side codes of the extra data.
inline constexpr std::uint64_t kMetaDataSideFront = 0;
inline constexpr std::uint64_t kMetaDataSideBack = 1;
inline constexpr std::uint64_t kMetaDataSideBoth = 2;

struct MetaDataContents {
    std::u16string text;
    std::vector<std::uint8_t> extra;
    std::uint64_t sideCode = 0;
};

// The bytes a buffer needs for the text (without its terminator) and the extra data; false when
// the sum does not fit 64 bits.
bool MetaDataBytes(std::uint64_t textCharacters, std::uint64_t extraLength, std::uint64_t* bytes);

// Writes the header, the text with its terminator and the extra data at the start of a buffer of
// size bytes: false, writing nothing, when they do not fit.
bool WriteMetaData(void* buffer, std::uint64_t size, std::u16string_view text, const std::uint8_t* extra,
                   std::uint64_t extraLength, std::uint64_t sideCode);

// Reads what a buffer of size bytes holds. False for a buffer smaller than the header, a text or
// extra data that lies outside the buffer, offsets or lengths whose sum wraps, a text length that
// is odd or has no terminating zero within it, or a text that overlaps the header; the text ends
// at its first zero.
bool ReadMetaData(const void* buffer, std::uint64_t size, MetaDataContents* contents);

} // namespace krn_interfaces
