// The GEO id from the host territory or the prefix's pin, its text form and buffer sizes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/advapi32/registry/registry.h"
#include "platform/kernel32/locale_info.h"
#include "platform/winapi/errors.h"

namespace {

// Checks that the GEO id comes first from the registry value the prefix holds, then from LC_ALL,
// then from LANG. The fixture's Pin writes or deletes that value, and GeoId reads the answer back
// as a number, with nullopt for a failed call. Environment and registry outlive a single test, so
// SetUp records both variables and TearDown puts them back and deletes the value. Tests therefore
// set what they need themselves and start without a pin left by another test of this fixture.
const WCHAR kGeoKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Nls\\Geo";

// Keeps the host locale variables and the prefix's pin as they were.
class LocaleInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        Save("LC_ALL", m_all);
        Save("LANG", m_lang);
    }
    void TearDown() override {
        Restore("LC_ALL", m_all);
        Restore("LANG", m_lang);
        Pin(std::nullopt);
    }
    static void Pin(std::optional<DWORD> geoId) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kGeoKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        // An empty optional deletes the value, while Pin(0) stores a real zero, so the two cases
        // can be tested apart.
        if (geoId) {
            RegSetValueExW(key, u"Nation", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*geoId),
                           sizeof(DWORD));
        } else {
            RegDeleteValueW(key, u"Nation");
        }
        RegCloseKey(key);
    }
    static std::optional<DWORD> GeoId() {
        DWORD geoId = 0;
        // With LOCALE_RETURN_NUMBER the buffer receives a raw DWORD, but its size is still counted
        // in WCHARs: 4 bytes / 2 = 2, which is also the count returned on success.
        if (GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IGEOID | LOCALE_RETURN_NUMBER,
                           reinterpret_cast<LPWSTR>(&geoId), sizeof(geoId) / sizeof(WCHAR)) != 2) {
            return std::nullopt;
        }
        return geoId;
    }

private:
    static void Save(const char* name, std::optional<std::string>& saved) {
        const char* value = std::getenv(name);
        // The text is copied because a later setenv may invalidate getenv's pointer. An unset
        // variable stays nullopt, distinct from one set to "", so Restore can unset it again.
        saved = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }
    static void Restore(const char* name, const std::optional<std::string>& saved) {
        saved ? ::setenv(name, saved->c_str(), 1) : ::unsetenv(name);
    }
    std::optional<std::string> m_all;
    std::optional<std::string> m_lang;
};

TEST_F(LocaleInfoTest, GeoIdComesFromTheHostTerritory) {
    const struct {
        const char* all;
        const char* lang;
        std::optional<DWORD> expected;
    } cases[] = {
        {nullptr, "en_US.UTF-8", 244u},
        {"", "fr_CA", 39u},
        {"de_DE.UTF-8@euro", "en_US.UTF-8", 94u}, // LC_ALL wins
        {nullptr, "es_MX", 166u},
        {nullptr, "en_gb.utf8", 242u},
        {nullptr, "C", std::nullopt},
        {nullptr, "POSIX", std::nullopt},
        {"xx_ZZ.UTF-8", nullptr, std::nullopt},
        {nullptr, nullptr, std::nullopt},
    };
    // An empty LC_ALL counts as unset, so {"", "fr_CA"} is answered from LANG with 39. The
    // "en_gb.utf8" row shows that the territory's case does not matter.
    for (const auto& c : cases) {
        c.all != nullptr ? ::setenv("LC_ALL", c.all, 1) : ::unsetenv("LC_ALL");
        c.lang != nullptr ? ::setenv("LANG", c.lang, 1) : ::unsetenv("LANG");
        EXPECT_EQ(GeoId(), c.expected) << (c.all ? c.all : "-") << " " << (c.lang ? c.lang : "-");
        if (!c.expected) {
            EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
        }
    }
}

TEST_F(LocaleInfoTest, PrefixPinOverridesTheHost) {
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    Pin(244);
    EXPECT_EQ(GeoId(), 244u);
    Pin(0); // 0 is no pin
    EXPECT_EQ(GeoId(), 94u);
    ::setenv("LC_ALL", "C", 1);
    // The pin also answers where the host locale has no territory and the call would otherwise
    // fail.
    Pin(39);
    EXPECT_EQ(GeoId(), 39u);
}

TEST_F(LocaleInfoTest, TextFormAndBufferSizes) {
    ::setenv("LC_ALL", "ja_JP.UTF-8", 1);
    // A null buffer of size 0 asks for the length needed: the three digits of "122" plus the
    // terminating null make 4.
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IGEOID, nullptr, 0), 4);
    WCHAR text[4] = {};
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IGEOID, text, 4), 4);
    EXPECT_EQ(std::u16string(text), u"122");
    // Three WCHARs would hold the digits but not the null, so the call fails rather than cutting
    // the text.
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IGEOID, text, 3), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    DWORD number = 0;
    // One WCHAR is only half of the DWORD.
    EXPECT_EQ(GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IGEOID | LOCALE_RETURN_NUMBER,
                             reinterpret_cast<LPWSTR>(&number), 1),
              0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // Only the GEO id of the default locales is served.
    EXPECT_EQ(GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, 0x0002, text, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetLocaleInfoW(0x0409, LOCALE_IGEOID, text, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

} // namespace
