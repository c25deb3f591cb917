// The prefix: the folder, named by KRN_PREFIX, that holds one installation's drive, registry and
// shared state. Windows-style paths are mapped into it here and nowhere else.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The prefix folder on the host (KRN_PREFIX, else ~/.krn-prefix), created on first use.
std::string PrefixFolder();

// A file of the platform's own inside the prefix (the registry database, the clock file, ...).
std::string PrefixFile(std::string_view name);

// Maps "C:\..." (either slash, any letter case) to <prefix>/drive_c/..., "Z:\..." to the host root,
// and a relative path to one relative to the current folder. Each existing component is matched
// case-insensitively, as Windows finds files. Returns an empty text for paths it cannot map
// (device paths, other drives).
std::string ToHostPath(std::u16string_view windowsPath);

// The Windows-style path of a host path: C:\ for the prefix's drive, Z:\ for everything else.
std::u16string ToWindowsPath(std::string_view hostPath);

} // namespace platform
