// The one formatter for every format text of the system, with the Windows wide-printf
// conventions: %s is a wide (WCHAR) string, %S a narrow one, %hs narrow and %ls wide whatever the
// function; %d %i %u %x %X %o %c with flags, widths, zero fill and precision; 'l' is 32 bits as
// LONG is, "ll" and "I64" are 64 bits, "z" and "I" are pointer-sized; %f %e %g with '#';
// %p; %%. A null string prints as "(null)". glibc's swprintf is never used.
#pragma once

#include <cstdarg>
#include <string>

#include "platform/winapi/types.h"

namespace platform {

std::u16string FormatWide(const WCHAR* format, ...);
std::u16string FormatWideV(const WCHAR* format, std::va_list args);

// The same conventions for a narrow format text (%s narrow, %S wide), producing UTF-8 text.
std::string FormatNarrow(const char* format, ...);
std::string FormatNarrowV(const char* format, std::va_list args);

} // namespace platform
