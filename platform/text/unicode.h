// UTF-8 and UTF-16 conversion for the edges where wide text meets the Linux API and libraries.
#pragma once

#include <string>
#include <string_view>

#include "platform/winapi/types.h"

namespace platform {

// Invalid sequences become U+FFFD; conversion never fails.
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

// Length of a zero-terminated wide text; 0 for null.
std::size_t WideLength(const WCHAR* text);

// ASCII-only case folding, as Windows compares names of files, keys and variables for the
// characters the system uses.
char16_t FoldCase(char16_t c);
// The value of a hexadecimal digit (either case), or -1 for any other character.
int HexDigitValue(char16_t c);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
int CompareNoCase(std::u16string_view a, std::u16string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);

} // namespace platform
