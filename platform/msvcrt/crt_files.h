// The C run time's wide file streams on Windows-style paths. Text mode (the default, or "t")
// writes each "\n" as "\r\n", as the Windows run time does; reads are not translated. Wide text
// written to a stream becomes 8-bit text in the configured code page.
#pragma once

#include <cstdio>

#include "platform/winapi/types.h"

using errno_t = int;

// mode: "r", "w" or "a", optionally "+", then optionally "t" or "b". Returns 0 and the stream,
// or the errno value (ENOENT for a path outside the prefix's drives, EINVAL for a bad mode) with
// *pFile null. The stream is closed with fclose.
errno_t _wfopen_s(FILE** pFile, const WCHAR* filename, const WCHAR* mode);

// The text as 8-bit characters; a non-negative value on success, WEOF on failure.
int fputws(const WCHAR* str, FILE* stream);
