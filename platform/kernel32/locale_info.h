// The locale facts the system asks for: only the geographical location (GEO id) of a locale.
//
// The location comes from the host locale: the territory of LC_ALL, else of LANG ("de_DE.UTF-8"
// gives DE), mapped to the Windows GEO number (DE 94, US 244, CA 39, ...). A prefix may pin it: the
// REG_DWORD value "Nation" of HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Nls\Geo, when
// present and not 0, is the GEO id of every locale. A locale without a territory ("C", "POSIX")
// or with one not in the table has no GEO id: the call fails with ERROR_INVALID_DATA.
#pragma once

#include <string>
#include <string_view>

#include "platform/winapi/types.h"

using LCID = DWORD;
using LCTYPE = DWORD;

constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCTYPE LOCALE_IGEOID = 0x0000005B;
constexpr LCTYPE LOCALE_RETURN_NUMBER = 0x20000000;

// Only LOCALE_IGEOID of the two default locales is served (ERROR_INVALID_PARAMETER otherwise). With
// LOCALE_RETURN_NUMBER the GEO id is written as a DWORD into lpLCData, whose cchData counts WCHARs (at least
// 2), and 2 is returned; without it the decimal text with its terminator, returning the WCHARs written.
// cchData 0 asks for the size. ERROR_INSUFFICIENT_BUFFER when the buffer is too small; 0 on every failure.
int GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR lpLCData, int cchData);

namespace platform {

// The host locale the process runs in: LC_ALL, else LANG ("de_DE.UTF-8"); empty when neither is set.
std::string HostLocaleName();

// The Windows GEO id of a two-letter territory code (any letter case); 0 when it is not known.
DWORD GeoIdOfTerritory(std::string_view territory);

// The GEO id the prefix pins, or 0. The pin is a registry value and the registry is advapi32's,
// which stands above kernel32: it installs its reader here when the library loads.
using PinnedGeoIdReader = DWORD (*)();

// Installs the reader (null removes it); without one no GEO id is pinned.
void SetPinnedGeoIdReader(PinnedGeoIdReader reader);

} // namespace platform
