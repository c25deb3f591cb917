// The locale identifiers of the system and of a thread. The system's default is the host
// locale's language and territory (LC_ALL, else LANG: "de_DE.UTF-8" gives 0x0407), or 0x0409
// (English, United States) for a locale without one ("C", "POSIX") or not in the table. A thread's
// locale is the system's default until SetThreadLocale changes it for that thread.
#pragma once

#include <string_view>

#include "platform/kernel32/locale_info.h"
#include "platform/winapi/types.h"

LCID GetSystemDefaultLCID();
LCID GetThreadLocale();
// A locale whose primary language is 0 (LANG_NEUTRAL) is refused with ERROR_INVALID_PARAMETER.
BOOL SetThreadLocale(LCID Locale);

namespace platform {

// The LCID of a POSIX locale name ("fr_CA.UTF-8" gives 0x0C0C); 0 when it is not in the table.
LCID LcidOfLocaleName(std::string_view name);

} // namespace platform
