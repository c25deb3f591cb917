// IsNorthAmericaRegion, from the system's GEO id.
#include "lld/device/access/RegionCheck.h"

#include "platform/kernel32/locale_info.h"

namespace {

constexpr DWORD kGeoCanada = 39;
constexpr DWORD kGeoMexico = 166;
constexpr DWORD kGeoUnitedStates = 244;

} // namespace

bool IsNorthAmericaRegion() {
    // Stays in place if the call below fails, which makes the answer true.
    DWORD dwGeoId = kGeoUnitedStates;
    // With LOCALE_RETURN_NUMBER the value arrives as a DWORD, its size given in characters: 4 / 2
    // = 2.
    GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IGEOID | LOCALE_RETURN_NUMBER,
                   reinterpret_cast<LPWSTR>(&dwGeoId), sizeof(dwGeoId) / sizeof(WCHAR));
    return dwGeoId == kGeoCanada || dwGeoId == kGeoMexico || dwGeoId == kGeoUnitedStates;
}
