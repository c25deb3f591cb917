// The small text routines of the platform: ASCII letter case, as Windows compares the names of
// files, keys and variables for the characters the system uses; hexadecimal digits and numbers;
// blanks and trimming; the length of a zero-terminated wide text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/winapi/types.h"

namespace platform {

// ASCII letters to lower case (the folding of every comparison below) or to upper case; every
// other character is left as it is.
char16_t FoldCase(char16_t c);
char FoldCase(char c);
char16_t UpperCase(char16_t c);
char UpperCase(char c);
std::u16string FoldCase(std::u16string_view text);

bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);
int CompareNoCase(std::u16string_view a, std::u16string_view b);
bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix);

// The value of a hexadecimal digit (either case), or -1 for any other character.
int HexDigitValue(char16_t c);

// A number of at most 32 bits, decimal or, after "0x" or "0X", hexadecimal; nothing for any other
// text (an empty one, a sign, a blank, a number too large).
std::optional<std::uint32_t> ParseNumber32(std::u16string_view text);

// Space and tab.
bool IsBlank(char16_t c);
constexpr std::u16string_view kBlanks = u" \t";

// The text without the characters of `characters` at its start and end, or at its end only.
std::u16string_view Trim(std::u16string_view text, std::u16string_view characters = kBlanks);
std::string_view Trim(std::string_view text, std::string_view characters);
std::u16string_view TrimEnd(std::u16string_view text, std::u16string_view characters = kBlanks);

// Length of a zero-terminated wide text; 0 for null.
std::size_t WideLength(const WCHAR* text);

} // namespace platform
