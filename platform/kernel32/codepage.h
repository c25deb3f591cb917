// Conversion between wide text and the one configured 8-bit character set that stands for the
// thread's ANSI code page (Windows-1252 unless KRN_CODEPAGE names another iconv character set).
#pragma once

#include <string>
#include <string_view>

#include "platform/winapi/types.h"

constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x00000400;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;

// Windows semantics: a source length of -1 includes the terminator; a destination size of 0 asks
// for the needed size; a too-small destination fails with ERROR_INSUFFICIENT_BUFFER. CP_ACP and
// CP_THREAD_ACP use the configured set, CP_UTF8 UTF-8. Unmappable characters become "?".
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceLength, LPSTR destination,
                        int destinationSize, LPCSTR defaultChar, LPBOOL usedDefaultChar);
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceLength, LPWSTR destination,
                        int destinationSize);

UINT GetACP();

namespace platform {

// The configured 8-bit set; the output is sized by the conversion itself.
std::string WideToCodePage(std::u16string_view text);
std::u16string CodePageToWide(std::string_view text);

} // namespace platform
