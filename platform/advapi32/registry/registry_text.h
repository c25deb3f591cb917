// Small registry helpers of the COM runtime and the service database: string values read with
// their size checked, and written with their terminator.
#pragma once

#include <string>
#include <string_view>

#include "platform/advapi32/registry/registry.h"

namespace platform {

// The longest string value the runtime reads, in characters.
inline constexpr DWORD kLongestRegistryString = 32767;

// A REG_SZ or REG_EXPAND_SZ value (taken unexpanded) of key\subKey; a null or empty subKey reads
// key itself, a null name the default value. The text ends at its first zero. ERROR_FILE_NOT_FOUND
// for a missing key or value, ERROR_INVALID_DATA for another type or an odd byte count,
// ERROR_MORE_DATA for a value longer than kLongestRegistryString.
LSTATUS ReadRegistryString(HKEY key, const char16_t* subKey, const char16_t* name, std::u16string& text);
// The same of a key the caller holds open with KEY_QUERY_VALUE, without opening it again: a reader
// of several values of one key saves a lookup of the key for each.
LSTATUS ReadRegistryStringValue(HKEY key, const char16_t* name, std::u16string& text);

// Writes a REG_SZ value with its terminator counted in its size.
LSTATUS WriteRegistryString(HKEY key, const char16_t* name, std::u16string_view text);

} // namespace platform
