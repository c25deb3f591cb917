// Parsing the text of a pass-through command into its direction, lengths and command bytes.
#include "lld/core/scanner/PassThroughCommand.h"

#include "lld/device/records/CommandRecords.h"
#include "platform/text/text_helpers.h"

namespace {

// Turns fixed-width text into a command by position: three head fields of 11 characters, then 5
// characters for each command byte. The head is 3 * 11 = 33 characters, and its second field fixes
// how much text must follow. A field that does not parse rejects the whole text, while characters
// past the last byte are ignored.
constexpr std::size_t kHeadLength = 33;
constexpr std::size_t kHeadFieldLength = 11;
constexpr std::size_t kByteFieldLength = 5;

// "0x" and up to maxDigits hexadecimal digits at the start of the field.
std::optional<DWORD> ParseHex(std::u16string_view field, std::size_t maxDigits) {
    if (field.size() < 3 || field[0] != u'0' || (field[1] != u'x' && field[1] != u'X')) {
        return std::nullopt;
    }
    DWORD dwValue = 0;
    std::size_t digits = 0;
    // Stops at the first character that is not a hexadecimal digit, so "0x1G" gives 1. The limit
    // of 8 head digits keeps the value within 32 bits.
    for (std::size_t i = 2; i < field.size() && digits < maxDigits; ++i, ++digits) {
        const int digit = platform::HexDigitValue(field[i]);
        if (digit < 0) {
            break;
        }
        dwValue = dwValue * 16 + static_cast<DWORD>(digit);
    }
    if (digits == 0) {
        return std::nullopt;
    }
    return dwValue;
}

} // namespace

std::optional<PassThroughCommand> ParsePassThroughCommand(std::u16string_view text) {
    if (text.size() < kHeadLength) {
        return std::nullopt;
    }
    DWORD head[3] = {};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::optional<DWORD> value = ParseHex(text.substr(i * kHeadFieldLength, kHeadFieldLength), 8);
        if (!value) {
            return std::nullopt;
        }
        head[i] = *value;
    }
    const DWORD dwCommandLength = head[1];
    if (dwCommandLength < 1 || dwCommandLength > MAX_CDB_LENGTH) {
        return std::nullopt;
    }
    // A 6-byte command needs 33 + 6 * 5 = 63 characters, its last separator included. This check
    // keeps the substr positions below inside the text.
    const ULONGLONG ullNeeded = kHeadLength + static_cast<ULONGLONG>(kByteFieldLength) * dwCommandLength;
    if (text.size() < ullNeeded) {
        return std::nullopt;
    }
    PassThroughCommand command;
    command.dwDirection = head[0];
    // Kept for the caller's information: PassThrough replaces it with its buffer sizes, or with 0
    // without a data phase.
    command.dwDataLength = head[2];
    for (DWORD i = 0; i < dwCommandLength; ++i) {
        const std::optional<DWORD> value =
            ParseHex(text.substr(kHeadLength + i * kByteFieldLength, kByteFieldLength), 2);
        if (!value) {
            return std::nullopt;
        }
        command.cdb.push_back(static_cast<BYTE>(*value & 0xFF));
    }
    return command;
}
