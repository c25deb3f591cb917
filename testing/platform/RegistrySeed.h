// Seeds the test prefix's registry with keys and values as an installation, or a damaged registry,
// would leave them: malformed values (odd byte counts, wrong types, no terminator) and keys that refuse
// opening. A seeding failure fails the running test.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/advapi32/registry/registry.h"

namespace testing_support {

// root is HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER or HKEY_CLASSES_ROOT; path is below it ("A\B").
void SeedKey(HKEY root, std::u16string_view path);
// A key that RegOpenKeyExW and RegCreateKeyExW refuse with ERROR_ACCESS_DENIED; it still enumerates.
void SeedProtectedKey(HKEY root, std::u16string_view path);
// Stores exactly these bytes under the type, making the key when needed (also inside a protected key).
void SeedValue(HKEY root, std::u16string_view path, std::u16string_view name, DWORD type,
               const std::vector<std::uint8_t>& bytes);

// The bytes of a wide text, with its terminating zero or without.
std::vector<std::uint8_t> TextBytes(std::u16string_view text, bool terminated = true);
std::vector<std::uint8_t> DwordBytes(DWORD value);

// Shorthands for the usual well-formed values.
void SeedString(HKEY root, std::u16string_view path, std::u16string_view name, std::u16string_view text);
void SeedDword(HKEY root, std::u16string_view path, std::u16string_view name, DWORD value);

} // namespace testing_support
