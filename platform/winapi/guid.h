// The GUID record of the Windows API and its text form ("{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}").
// Shared by the setup API here and by COM's class and interface identifiers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/winapi/types.h"

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
using LPGUID = GUID*;
using LPCGUID = const GUID*;

bool operator==(const GUID& a, const GUID& b);
inline bool operator!=(const GUID& a, const GUID& b) {
    return !(a == b);
}

namespace platform {

// The registry form: 38 characters, braces included, hexadecimal digits in either case. Anything
// else (no braces, a missing dash, a short group, a trailing character) is no GUID.
std::optional<GUID> ParseGuid(std::u16string_view text);

// The registry form with upper-case digits, as StringFromGUID2 writes it.
std::u16string FormatGuid(const GUID& guid);

} // namespace platform
