// ParseGuid and FormatGuid.
#include "platform/winapi/guid.h"

#include <charconv>
#include <cstring>

namespace platform {
namespace {

constexpr std::size_t kGuidTextLength = 38;

// Reads count (at most 8) hexadecimal digits from text at position; false on any other character.
bool ReadHex(std::u16string_view text, std::size_t position, std::size_t count, std::uint64_t& value) {
    char digits[8];
    for (std::size_t i = 0; i < count; ++i) {
        const char16_t c = text[position + i];
        if (c > 0x7F) {
            return false;
        }
        digits[i] = static_cast<char>(c);
    }
    // from_chars takes no sign, prefix or space for an unsigned value in base 16.
    const std::from_chars_result result = std::from_chars(digits, digits + count, value, 16);
    return result.ec == std::errc() && result.ptr == digits + count;
}

void AppendHex(std::u16string& out, std::uint64_t value, int digits) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        out += kDigits[(value >> shift) & 0xF];
    }
}

} // namespace

std::optional<GUID> ParseGuid(std::u16string_view text) {
    if (text.size() != kGuidTextLength || text.front() != u'{' || text.back() != u'}' || text[9] != u'-' ||
        text[14] != u'-' || text[19] != u'-' || text[24] != u'-') {
        return std::nullopt;
    }
    GUID guid{};
    std::uint64_t value = 0;
    if (!ReadHex(text, 1, 8, value)) {
        return std::nullopt;
    }
    guid.Data1 = static_cast<DWORD>(value);
    if (!ReadHex(text, 10, 4, value)) {
        return std::nullopt;
    }
    guid.Data2 = static_cast<WORD>(value);
    if (!ReadHex(text, 15, 4, value)) {
        return std::nullopt;
    }
    guid.Data3 = static_cast<WORD>(value);
    // Data4: two bytes before the last dash, six after it.
    static constexpr std::size_t kByteOffsets[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (std::size_t i = 0; i < 8; ++i) {
        if (!ReadHex(text, kByteOffsets[i], 2, value)) {
            return std::nullopt;
        }
        guid.Data4[i] = static_cast<BYTE>(value);
    }
    return guid;
}

std::u16string FormatGuid(const GUID& guid) {
    std::u16string out;
    out.reserve(kGuidTextLength);
    out += u'{';
    AppendHex(out, guid.Data1, 8);
    out += u'-';
    AppendHex(out, guid.Data2, 4);
    out += u'-';
    AppendHex(out, guid.Data3, 4);
    out += u'-';
    for (std::size_t i = 0; i < 8; ++i) {
        if (i == 2) {
            out += u'-';
        }
        AppendHex(out, guid.Data4[i], 2);
    }
    out += u'}';
    return out;
}

} // namespace platform

bool operator==(const GUID& a, const GUID& b) {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, sizeof(a.Data4)) == 0;
}
