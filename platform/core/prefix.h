// The prefix: the folder, named by KRN_PREFIX, that holds one installation's drive, registry and
// shared state. Windows-style paths are mapped into it here and nowhere else.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The prefix folder on the host, created on first use: KRN_PREFIX (else ~/.krn-prefix) as the
// process found it the first time it asked, or what SetPrefixFolder gave since.
std::string PrefixFolder();

// The prefix folder that a KRN_PREFIX value names, without trailing slashes. A relative value
// would name another folder in each process's current folder, so it ends the process (exit code
// 2) with a message that says so.
std::string PrefixFolderFromVariable(std::string_view value);

// Makes folder the process's prefix from now on, and KRN_PREFIX name it, so that the processes it
// starts afterwards inherit it. For tests, which give a test a prefix of its own, and for the
// platform server, which pins its prefix. Returns the prefix it replaces (not created by this).
std::string SetPrefixFolder(std::string_view folder);

// Makes folder the process's prefix by a descriptor of it rather than its path, for a process
// that must not outlive its prefix's removal with a prefix of its own making (the server and its
// watch): once the folder is removed, nothing of libplatform in this process can make it again.
// KRN_PREFIX keeps naming the folder itself, for the processes started afterwards. False (and
// nothing changed) when the folder cannot be opened.
bool PinPrefixFolder(const std::string& folder);

// Moves on with every SetPrefixFolder: a process's copy of a prefix's state (the clock) compares
// it to see that it must look at another prefix.
std::uint64_t PrefixGeneration();

// Removes a prefix's folder with everything in it. A process of the prefix that is still ending
// (its server, a service) may add a file while the folder is emptied: a few more attempts, a
// moment apart, take that too. False when the folder is still there after them.
bool RemovePrefixFolder(const std::string& folder);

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
