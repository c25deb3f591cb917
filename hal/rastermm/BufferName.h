// Names of shared buffers. A caller names a buffer by its purpose ("Meta"); the buffer's full name
// adds a random part, so that every buffer is a buffer of its own: two clients that both ask for
// "Meta" must not share one buffer, nor may the second fail because the first one's exists, and
// nobody can make a buffer in advance under a name a client will use.
#pragma once

#include <string>

namespace rastermm {

// Longest base name a caller may give.
inline constexpr std::size_t kMaxBufferBaseName = 200;

// Whether the base name may be used: not empty, at most kMaxBufferBaseName characters, no
// backslash and no null character.
bool IsValidBufferBaseName(std::u16string_view baseName);

// "Global\" + baseName + "." + 32 random hexadecimal digits.
std::u16string MakeUniqueBufferName(std::u16string_view baseName);

} // namespace rastermm
