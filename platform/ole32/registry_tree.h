// Opening the classes key that registration writes to: HKEY_CLASSES_ROOT machine-wide, or the
// user's HKCU\Software\Classes.
#pragma once

#include "platform/advapi32/registry/registry.h"

namespace platform {

// A handle the caller closes with CloseClassesKey. For reading, a missing per-user key gives
// ERROR_FILE_NOT_FOUND.
LSTATUS OpenClassesKey(bool perUser, bool create, HKEY& key);
void CloseClassesKey(HKEY key);

// Deletes the key when it has neither subkeys nor values; a missing key is no failure.
LSTATUS DeleteKeyIfEmpty(HKEY parent, const char16_t* subKey);

} // namespace platform
