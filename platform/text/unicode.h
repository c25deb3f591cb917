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

// Where the first surrogate that is not half of a pair stands, or npos when the text is
// well-formed UTF-16 (and so converts without replacement).
std::size_t FindLoneSurrogate(std::u16string_view text);

} // namespace platform
