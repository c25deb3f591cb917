// GetSystemDefaultLCID from the host locale's name, and the thread's locale.
#include "platform/kernel32/thread_locale.h"

#include <optional>
#include <string>

#include "platform/winapi/errors.h"

namespace platform {
namespace {

// Derives the system's identifier by looking up the host locale's name in a fixed table, with this
// constant as the answer when nothing matches. A thread's own choice lies over that default and is
// held per thread, so no locking is needed.
constexpr LCID kEnglishUnitedStates = 0x0409;
// The low ten bits hold the primary language: 0x0407 gives 7, 0x0400 gives 0.
constexpr LCID kPrimaryLanguageMask = 0x03FF;

struct KnownLocale {
    const char* name;
    LCID lcid;
};

constexpr KnownLocale kLocales[] = {
    {"en_US", 0x0409}, {"en_GB", 0x0809}, {"en_CA", 0x1009}, {"en_AU", 0x0C09}, {"de_DE", 0x0407},
    {"de_AT", 0x0C07}, {"de_CH", 0x0807}, {"fr_FR", 0x040C}, {"fr_CA", 0x0C0C}, {"fr_BE", 0x080C},
    {"fr_CH", 0x100C}, {"it_IT", 0x0410}, {"es_ES", 0x0C0A}, {"es_MX", 0x080A}, {"pt_BR", 0x0416},
    {"pt_PT", 0x0816}, {"nl_NL", 0x0413}, {"nl_BE", 0x0813}, {"sv_SE", 0x041D}, {"da_DK", 0x0406},
    {"nb_NO", 0x0414}, {"fi_FI", 0x040B}, {"pl_PL", 0x0415}, {"cs_CZ", 0x0405}, {"hu_HU", 0x040E},
    {"ru_RU", 0x0419}, {"tr_TR", 0x041F}, {"ja_JP", 0x0411}, {"ko_KR", 0x0412}, {"zh_CN", 0x0804},
    {"zh_TW", 0x0404},
};

// Empty until the thread sets a locale, and until then GetThreadLocale follows the system default.
thread_local std::optional<LCID> t_locale;

} // namespace

LCID LcidOfLocaleName(std::string_view name) {
    // Cuts the encoding and modifier: "en_GB.UTF-8@euro" becomes "en_GB". Without either,
    // find_first_of gives npos and the whole name is kept. The comparison is case-sensitive.
    const std::string_view languageAndTerritory = name.substr(0, name.find_first_of(".@"));
    for (const KnownLocale& known : kLocales) {
        if (languageAndTerritory == known.name) {
            return known.lcid;
        }
    }
    return 0;
}

} // namespace platform

LCID GetSystemDefaultLCID() {
    const LCID lcid = platform::LcidOfLocaleName(platform::HostLocaleName());
    return lcid != 0 ? lcid : platform::kEnglishUnitedStates;
}

LCID GetThreadLocale() {
    return platform::t_locale.value_or(GetSystemDefaultLCID());
}

BOOL SetThreadLocale(LCID Locale) {
    if ((Locale & platform::kPrimaryLanguageMask) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    platform::t_locale = Locale;
    return TRUE;
}
