// GetLocaleInfoW's geographical location: the prefix's pinned GEO id or the host territory's.
#include "platform/kernel32/locale_info.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "platform/core/entry_guard.h"
#include "platform/core/host_environment.h"
#include "platform/text/text_helpers.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

// ISO 3166 territory codes and their Windows GEO numbers.
constexpr std::pair<const char*, DWORD> kTerritories[] = {
    {"AE", 224}, {"AR", 11},  {"AT", 14},  {"AU", 12},  {"BE", 21},  {"BG", 35},  {"BR", 32},  {"BY", 29},
    {"CA", 39},  {"CH", 223}, {"CL", 46},  {"CN", 45},  {"CO", 51},  {"CR", 54},  {"CY", 59},  {"CZ", 75},
    {"DE", 94},  {"DK", 61},  {"DO", 65},  {"EC", 66},  {"EE", 70},  {"EG", 67},  {"ES", 217}, {"FI", 77},
    {"FR", 84},  {"GB", 242}, {"GR", 98},  {"GT", 99},  {"HK", 104}, {"HR", 108}, {"HU", 109}, {"ID", 111},
    {"IE", 68},  {"IL", 117}, {"IN", 113}, {"IS", 110}, {"IT", 118}, {"JP", 122}, {"KR", 134}, {"KZ", 137},
    {"LI", 145}, {"LT", 141}, {"LU", 147}, {"LV", 140}, {"MA", 159}, {"MT", 163}, {"MX", 166}, {"MY", 167},
    {"NL", 176}, {"NO", 177}, {"NZ", 183}, {"PA", 192}, {"PE", 187}, {"PH", 201}, {"PK", 190}, {"PL", 191},
    {"PR", 202}, {"PT", 193}, {"RO", 200}, {"RS", 271}, {"RU", 203}, {"SA", 205}, {"SE", 221}, {"SG", 215},
    {"SI", 212}, {"SK", 143}, {"TH", 227}, {"TR", 235}, {"TW", 237}, {"UA", 241}, {"US", 244}, {"UY", 246},
    {"VE", 249}, {"VN", 251}, {"ZA", 209},
};

// Null until SetPinnedGeoIdReader is called, and until then the host's territory decides. It is
// atomic, so it may be set while another thread is asking.
std::atomic<PinnedGeoIdReader> g_pinnedGeoIdReader{nullptr};

// The prefix's pinned GEO id, or 0.
DWORD PinnedGeoId() {
    // Loaded once into a local, so that the null test and the call use the same pointer even if
    // another is stored in between.
    const PinnedGeoIdReader reader = g_pinnedGeoIdReader.load();
    return reader != nullptr ? reader() : 0;
}

// The territory of a POSIX locale name: "de_DE.UTF-8@euro" gives "DE".
std::string TerritoryOf(const char* pszLocale) {
    if (pszLocale == nullptr) {
        return {};
    }
    // A name without an underscore, such as "C" or "POSIX", has no territory. The empty result
    // becomes GEO id 0 in GeoIdOfTerritory.
    const char* pszUnderscore = std::strchr(pszLocale, '_');
    if (pszUnderscore == nullptr) {
        return {};
    }
    std::string territory;
    for (const char* p = pszUnderscore + 1; *p != '\0' && *p != '.' && *p != '@'; ++p) {
        territory += *p;
    }
    return territory;
}

DWORD HostGeoId() {
    const std::string locale = HostLocaleName();
    return GeoIdOfTerritory(TerritoryOf(locale.empty() ? nullptr : locale.c_str()));
}

} // namespace

// An LC_ALL that is set but empty counts as unset. LC_ALL=fr_FR.UTF-8 wins over LANG=de_DE.UTF-8,
// while an empty LC_ALL leaves the choice to LANG.
std::string HostLocaleName() {
    std::optional<std::string> locale = HostVariable("LC_ALL");
    if (!locale || locale->empty()) {
        locale = HostVariable("LANG");
    }
    return locale ? *locale : std::string();
}

void SetPinnedGeoIdReader(PinnedGeoIdReader reader) {
    g_pinnedGeoIdReader.store(reader);
}

// Gives 0 for a territory it does not know, which callers read as "no id". Letter case does not
// matter, so "de" and "DE" both give 94, but a three-character region such as "419" is turned down
// by its length.
DWORD GeoIdOfTerritory(std::string_view territory) {
    if (territory.size() != 2) {
        return 0;
    }
    const char upper[2] = {UpperCase(territory[0]), UpperCase(territory[1])};
    for (const auto& [pszCode, dwGeoId] : kTerritories) {
        if (pszCode[0] == upper[0] && pszCode[1] == upper[1]) {
            return dwGeoId;
        }
    }
    return 0;
}

} // namespace platform

int GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR lpLCData, int cchData) {
    return platform::GuardLastError(0, [&]() -> int {
        // The flag only chooses the form of the answer, so it is removed before the type is
        // compared.
        const LCTYPE type = LCType & ~LOCALE_RETURN_NUMBER;
        // A count of 0 asks for the size needed, so a null buffer is accepted then and only then.
        if ((Locale != LOCALE_SYSTEM_DEFAULT && Locale != LOCALE_USER_DEFAULT) || type != LOCALE_IGEOID ||
            cchData < 0 || (cchData > 0 && lpLCData == nullptr)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        // The pinned id comes first; the host's locale is read only when there is none.
        DWORD dwGeoId = platform::PinnedGeoId();
        if (dwGeoId == 0) {
            dwGeoId = platform::HostGeoId();
        }
        if (dwGeoId == 0) {
            SetLastError(ERROR_INVALID_DATA);
            return 0;
        }
        if ((LCType & LOCALE_RETURN_NUMBER) != 0) {
            // Sizes count characters, not bytes: a DWORD of 4 bytes fills 4 / 2 = 2 WCHARs.
            constexpr int kNeeded = sizeof(DWORD) / sizeof(WCHAR);
            if (cchData == 0) {
                return kNeeded;
            }
            if (cchData < kNeeded) {
                SetLastError(ERROR_INSUFFICIENT_BUFFER);
                return 0;
            }
            // Copied as bytes, because the caller's buffer need only be aligned for WCHAR, not for
            // DWORD.
            std::memcpy(lpLCData, &dwGeoId, sizeof(dwGeoId));
            return kNeeded;
        }
        const std::string text = std::to_string(dwGeoId);
        // The count includes the terminator: the id 244 needs 4 characters, so a buffer of 3 fails
        // before anything is written to it.
        const int needed = static_cast<int>(text.size()) + 1;
        if (cchData == 0) {
            return needed;
        }
        if (cchData < needed) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        for (std::size_t i = 0; i < text.size(); ++i) {
            // Decimal digits have the same values in char and UTF-16, so widening each one is
            // enough.
            lpLCData[i] = static_cast<WCHAR>(text[i]);
        }
        lpLCData[text.size()] = u'\0';
        return needed;
    });
}
