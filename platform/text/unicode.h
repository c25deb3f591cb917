// UTF-8 and UTF-16 conversion for the edges where wide text meets the Linux API and libraries.
#pragma once

#include <string>
#include <string_view>

#include "platform/text/text_helpers.h" // the case and digit routines, which most converting callers use too
#include "platform/winapi/types.h"

namespace platform {

// Invalid sequences become U+FFFD; conversion never fails.
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

// The wide text as UTF-8 in utf8 (its content replaced, its room kept), in one pass that also
// checks it: the index of the text's first lone surrogate, utf8 then left empty, or npos.
// Reusing one utf8 for many texts spares an allocation each.
std::size_t Utf16ToUtf8Checked(std::u16string_view text, std::string& utf8);

// Where the first surrogate that is not half of a pair stands, or npos when the text is
// well-formed UTF-16 (and so converts without replacement).
std::size_t FindLoneSurrogate(std::u16string_view text);

// Where the first byte that does not begin a well-formed UTF-8 sequence stands (an overlong form,
// a surrogate, a value past U+10FFFF, a sequence cut short), or npos when the text is UTF-8.
std::size_t FindInvalidUtf8(std::string_view text);

} // namespace platform
