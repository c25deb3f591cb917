// The private-profile (INI file) calls. Files are 8-bit text in the configured code page with
// CR LF line ends; a file that begins with a UTF-16LE byte-order mark is read, and rewritten, as
// UTF-16. A bare file name means a file in the Windows folder. Every write replaces the whole
// file at once (a temporary file renamed over it), so a reader never sees half a file.
#pragma once

#include "platform/winapi/types.h"

// The key's integer: an optional sign and the decimal digits that follow ("12abc" is 12, an
// empty value 0); nDefault only when the key (or section, or file) is missing.
UINT GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName);

// Copies the key's value, or lpDefault (trailing blanks dropped) when the key is missing, and
// returns the characters copied; a value that does not fit is cut to nSize - 1 characters.
// Listing section or key names (a null lpAppName or lpKeyName) is not offered: it copies an
// empty text and fails with ERROR_INVALID_PARAMETER.
DWORD GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                               LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName);

// Sets the key, creating the file and the section when missing; a null lpString deletes the key,
// a null lpKeyName the whole section. Texts holding a line break are refused
// (ERROR_INVALID_PARAMETER): they would turn into further keys or sections of the file.
BOOL WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString, LPCWSTR lpFileName);
