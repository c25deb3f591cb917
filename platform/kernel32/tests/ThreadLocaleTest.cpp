// Locale identifiers: the system's from the host locale, and a thread's own once it sets one.
#include <gtest/gtest.h>

#include <thread>

#include "platform/kernel32/thread_locale.h"
#include "platform/winapi/errors.h"

namespace {

// Checks the lookup from locale name to identifier, and that a locale set by one thread is
// invisible to another.
TEST(ThreadLocaleTest, HostLocaleNamesGiveTheirIdentifiers) {
    const struct {
        const char* name;
        LCID lcid;
    } cases[] = {{"de_DE.UTF-8", 0x0407},
                 {"fr_CA", 0x0C0C},
                 {"en_GB.UTF-8@euro", 0x0809},
                 {"ja_JP.eucJP", 0x0411},
                 {"C", 0},
                 {"", 0},
                 {"xx_YY", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.lcid, platform::LcidOfLocaleName(c.name)) << c.name;
    }
    // Holds on any host, since an unknown locale falls back to a fixed identifier.
    EXPECT_NE(0u, GetSystemDefaultLCID());
}

TEST(ThreadLocaleTest, AThreadKeepsTheLocaleItSet) {
    // Needs a thread that has not set a locale yet.
    EXPECT_EQ(GetSystemDefaultLCID(), GetThreadLocale());
    ASSERT_TRUE(SetThreadLocale(0x0407));
    EXPECT_EQ(0x0407u, GetThreadLocale());
    LCID other = 0;
    std::thread([&] { other = GetThreadLocale(); }).join();
    EXPECT_EQ(GetSystemDefaultLCID(), other) << "another thread is not changed";

    // The low ten bits of 0x0400 are 0, so it is refused and 0x0407 stays.
    EXPECT_FALSE(SetThreadLocale(0x0400));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
    EXPECT_EQ(0x0407u, GetThreadLocale());
    // Leaves later tests on this thread with the default value.
    SetThreadLocale(GetSystemDefaultLCID());
}

} // namespace
