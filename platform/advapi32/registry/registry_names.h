// Key paths and the case-folded form under which the store finds and orders key and value names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/winapi/types.h"

namespace platform {

// Longest key name component and value name, in WCHARs, that the registry accepts.
constexpr std::size_t kMaxKeyNameLength = 255;
constexpr std::size_t kMaxValueNameLength = 16383;

// The name in upper case (ASCII letters), as big-endian UTF-16 bytes: compared bytewise, the folded
// names sort as Windows sorts subkey names.
std::vector<std::uint8_t> FoldName(std::u16string_view name);

// Whether a sorts before b in that order.
bool NameLess(std::u16string_view a, std::u16string_view b);

// Splits "A\B\C" into its components; null or empty gives none. One trailing backslash is allowed.
// Returns false for a leading backslash or an empty component.
bool SplitKeyPath(const WCHAR* path, std::vector<std::u16string>& components);

// A null value name is the default value's empty name.
std::u16string ValueName(const WCHAR* name);

} // namespace platform
