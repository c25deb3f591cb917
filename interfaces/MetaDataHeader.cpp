// Sizing and writing a Read's metadata buffer, and reading it back with every offset and length checked.
#include "interfaces/MetaDataHeader.h"

#include <cstring>

#include "interfaces/SharedMemoryRange.h"

namespace krn_interfaces {

// Each step runs only if the one before did not overflow. For 10 characters and 6 extra bytes: (10
// + 1) * 2 = 22, plus the header's 40 is 62, plus 6 is 68. On false, *bytes holds no usable size.
bool MetaDataBytes(std::uint64_t textCharacters, std::uint64_t extraLength, std::uint64_t* bytes) {
    std::uint64_t textBytes = 0;
    std::uint64_t total = 0;
    return !__builtin_add_overflow(textCharacters, 1, &textBytes) &&
           !__builtin_mul_overflow(textBytes, sizeof(char16_t), &textBytes) &&
           !__builtin_add_overflow(kMetaDataHeaderSize, textBytes, &total) &&
           !__builtin_add_overflow(total, extraLength, bytes);
}

bool WriteMetaData(void* buffer, std::uint64_t size, std::u16string_view text, const std::uint8_t* extra,
                   std::uint64_t extraLength, std::uint64_t sideCode) {
    std::uint64_t needed = 0;
    // All checks come before the first write, so a refused call leaves the buffer as it was. A
    // null extra is accepted when its length is 0.
    if (buffer == nullptr || (extra == nullptr && extraLength != 0) ||
        !MetaDataBytes(text.size(), extraLength, &needed) || needed > size) {
        return false;
    }
    // This cannot wrap, since MetaDataBytes has already accepted the same sum.
    const std::uint64_t textLength = (text.size() + 1) * sizeof(char16_t);
    // The parts lie back to back: a text of 10 characters gives textOffset 40, textLength 22 and
    // extraOffset 62.
    const MetaDataHeader header{kMetaDataHeaderSize, textLength, kMetaDataHeaderSize + textLength,
                                extraLength, sideCode};
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::memcpy(bytes, &header, sizeof header);
    std::memcpy(bytes + header.textOffset, text.data(), text.size() * sizeof(char16_t));
    // A string view need not end in a zero, so the terminator is written on its own.
    const char16_t terminator = 0;
    std::memcpy(bytes + header.textOffset + text.size() * sizeof(char16_t), &terminator, sizeof terminator);
    if (extraLength != 0) {
        std::memcpy(bytes + header.extraOffset, extra, extraLength);
    }
    return true;
}

bool ReadMetaData(const void* buffer, std::uint64_t size, MetaDataContents* contents) {
    if (buffer == nullptr || contents == nullptr || size < kMetaDataHeaderSize) {
        return false;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    MetaDataHeader header{};
    std::memcpy(&header, bytes, sizeof header); // once: the other side may change it meanwhile
    // The shortest valid text is a lone terminator, 2 bytes. An even length keeps the division
    // below from dropping a byte.
    if (header.textOffset < kMetaDataHeaderSize || header.textLength < sizeof(char16_t) ||
        header.textLength % sizeof(char16_t) != 0 ||
        !RangeWithin(header.textOffset, header.textLength, size) ||
        !RangeWithin(header.extraOffset, header.extraLength, size)) {
        return false;
    }
    // The text is copied before it is looked at, for the same reason.
    std::u16string text(header.textLength / sizeof(char16_t), u'\0');
    std::memcpy(text.data(), bytes + header.textOffset, header.textLength);
    // The search runs on the private copy, so the end it finds stays valid whatever the other side
    // writes.
    const std::size_t end = text.find(u'\0');
    if (end == std::u16string::npos) {
        return false;
    }
    text.resize(end);
    // The caller's contents are first touched here, after every check, so a rejected buffer leaves
    // them unchanged.
    contents->text = std::move(text);
    contents->extra.assign(bytes + header.extraOffset, bytes + header.extraOffset + header.extraLength);
    contents->sideCode = header.sideCode;
    return true;
}

} // namespace krn_interfaces
