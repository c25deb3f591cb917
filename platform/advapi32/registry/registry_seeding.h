// Writes past the registry's own checks, for tests that need keys the Windows functions cannot make:
// keys that refuse opening, and values inside them. Each call is one transaction.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/advapi32/registry/registry.h"

namespace platform {

// Makes the key and the keys on its path below a predefined root (protected ones included) and, when
// isProtected, marks the key so that opening it gives ERROR_ACCESS_DENIED.
DWORD SeedRegistryKey(HKEY root, std::u16string_view path, bool isProtected);

// Stores the type and bytes exactly as given under the key, made as by SeedRegistryKey (unprotected).
DWORD SeedRegistryValue(HKEY root, std::u16string_view path, std::u16string_view name, DWORD type,
                        const std::vector<std::uint8_t>& data);

} // namespace platform
