// What the files of the stand-in server module share.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "platform/ole32/server_locks.h"
#include "platform/winapi/types.h"

namespace diagconfig {

// The module's lock count: live objects, class objects and server locks.
platform::ServerLocks& ModuleLocks();

// How many changes of the configuration file the module's objects have noticed (and begun to
// tell their sinks of).
std::atomic<LONG>& ChangesNoticed();

// A value of the configuration file; the default when the key is missing.
std::u16string ReadValue(const std::u16string& section, const std::u16string& key,
                         const std::u16string& fallback = {});

// A list value split at separator, blank items dropped.
std::vector<std::u16string> ReadList(const std::u16string& section, const std::u16string& key,
                                     char16_t separator);

// Whether the method at 1-based position of the interface named by key is set to fail.
bool CallFails(const char16_t* key, int position);

} // namespace diagconfig
