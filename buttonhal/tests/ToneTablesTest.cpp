// The tone tables: computed, fixed, their sizes, and the re-tuning for VRS.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

#include "buttonhal/ToneTables.h"
#include "platform/advapi32/registry/registry.h"
#include "testing/platform/FreshPrefix.h"
#include "testing/platform/RegistrySeed.h"

namespace {

// The path is relative to HKEY_LOCAL_MACHINE. The switch itself is the value "Enabled" beneath
// this key, which the tests below seed with different types and numbers.
constexpr char16_t kSwitchKey[] = u"SOFTWARE\\Morvaleen\\Pushlink 4.0\\Global\\TuneGammaForVRS";

// The 0xEE fill makes an entry that ComputeToneTable leaves unwritten stand out from a computed
// one. The check is an EXPECT because gtest's ASSERT macros need a function that returns void.
std::vector<uint8_t> Computed(int32_t intensity, int32_t contrast) {
    std::vector<uint8_t> table(256, 0xEE);
    EXPECT_TRUE(ComputeToneTable(intensity, contrast, table.data(), table.size()));
    return table;
}

std::array<uint8_t, 256> Identity() {
    std::array<uint8_t, 256> table{};
    std::iota(table.begin(), table.end(), 0);
    return table;
}

TEST(ComputedToneTable, NeutralSettingsGiveTheIdentityInEightAndSixteenBits) {
    const std::vector<uint8_t> narrow = Computed(50, 50);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(narrow[i], i);
    }
    // 65536 entries of two bytes each: the buffer size is what asks for the sixteen-bit table.
    std::vector<uint8_t> wide(2 * 65536);
    ASSERT_TRUE(ComputeToneTable(50, 50, wide.data(), 65536 * 2));
    // Entries are stored low byte first, so entry 65535 is made of bytes 131070 and 131071, the
    // last two of the buffer.
    auto word = [&](int i) { return wide[2 * i] | (wide[2 * i + 1] << 8); };
    EXPECT_EQ(word(0), 0);
    EXPECT_EQ(word(32768), 32768);
    EXPECT_EQ(word(65535), 65535);
}

TEST(ComputedToneTable, IntensityAndContrastAreHeldToTenAndNinety) {
    const std::vector<uint8_t> bright = Computed(100, 50);
    EXPECT_EQ(bright, Computed(90, 50));
    EXPECT_EQ(bright[0], 102);
    // Entry 0 is lifted by 102, and 153 + 102 = 255, so from entry 153 on the table is flat at the
    // top.
    for (int i = 153; i < 256; ++i) {
        ASSERT_EQ(bright[i], 255) << i;
    }
    // The expected values lie on a line through (128, 128) that rises 6.3 per entry: 20 entries
    // away gives 128 - 126 = 2 and 128 + 126 = 254, and one entry further either way passes the
    // end of the range and is held at 0 or 255.
    const std::vector<uint8_t> steep = Computed(50, 90);
    for (int i = 0; i <= 107; ++i) {
        ASSERT_EQ(steep[i], 0) << i;
    }
    EXPECT_EQ(steep[108], 2);
    EXPECT_EQ(steep[128], 128);
    EXPECT_EQ(steep[148], 254);
    for (int i = 149; i < 256; ++i) {
        ASSERT_EQ(steep[i], 255) << i;
    }
}

TEST(ToneTableSizes, BelowOneTableIsRefusedUntouchedAndAboveFillsEightBits) {
    std::vector<uint8_t> table(300, 0xEE);
    EXPECT_FALSE(ComputeToneTable(50, 50, table.data(), 255));
    EXPECT_FALSE(CopyFixedToneTable(table.data(), 255));
    EXPECT_EQ(table[0], 0xEE);
    ASSERT_TRUE(ComputeToneTable(50, 50, table.data(), 300));
    EXPECT_EQ(table[255], 255);
    // The 44 bytes beyond the first 256 must keep their fill.
    EXPECT_EQ(table[256], 0xEE);
}

TEST(FixedToneTable, PassesThroughTheModelsRowsAndNeverFalls) {
    std::vector<uint8_t> table(256);
    ASSERT_TRUE(CopyFixedToneTable(table.data(), table.size()));
    const std::pair<int, int> rows[] = {{0, 0},     {5, 0},     {6, 21},    {8, 28},    {16, 56},
                                        {32, 84},   {48, 105},  {64, 120},  {96, 147},  {128, 168},
                                        {160, 187}, {192, 204}, {224, 219}, {254, 232}, {255, 233}};
    for (auto [index, entry] : rows) {
        EXPECT_EQ(table[index], entry) << index;
    }
    // Equal neighbours are allowed, as in the run of zeros from entry 0 to 5.
    EXPECT_TRUE(std::is_sorted(table.begin(), table.end()));
}

// 128 is the byte ToneByteFromPercent gives for 50 percent.
TEST(TuneToneValue, NeutralBytesKeepEveryValue) {
    for (int v = 0; v < 256; ++v) {
        ASSERT_EQ(TuneToneValue(static_cast<uint8_t>(v), 128, 128, 1.0), v);
    }
}

TEST(ToneBytes, TheTopOfTheScaleIsTheTopByte) {
    EXPECT_EQ(ToneByteFromPercent(50), 128);
    EXPECT_EQ(ToneByteFromPercent(90), 230);
    EXPECT_EQ(ToneByteFromPercent(100), 255);
    // Values outside the scale are held at its ends; merely cutting 400 down to eight bits would
    // give 144.
    EXPECT_EQ(ToneByteFromPercent(400), 255);
    EXPECT_EQ(ToneByteFromPercent(-5), 0);
}

// gtest builds a new fixture object for each test, so a switch seeded in one test does not reach
// the next. The last test relies on this: its first check needs the key to be absent.
class TuneForVRS : public ::testing::Test {
protected:
    platform_tests::FreshPrefix m_prefix;
};

TEST_F(TuneForVRS, SwitchOnReshapesEveryEntry) {
    testing_support::SeedDword(HKEY_LOCAL_MACHINE, kSwitchKey, u"Enabled", 1);
    std::array<uint8_t, 256> table = Identity();
    TuneToneTableForVRS(90, 50, table.data());
    // The identity is squeezed into 203 to 255: entry 64 becomes about 203 + 64 * 52 / 255 = 216,
    // while the top entry stays put.
    EXPECT_EQ(table[0], 203);
    EXPECT_EQ(table[64], 216);
    EXPECT_EQ(table[128], 229);
    EXPECT_EQ(table[192], 242);
    EXPECT_EQ(table[255], 255);
}

// The brightest setting must not come out as the darkest: 100 % once wrapped to the byte 0, which
// flattened every entry to 127.
TEST_F(TuneForVRS, BrightestIntensityGivesTheBrightestTable) {
    testing_support::SeedDword(HKEY_LOCAL_MACHINE, kSwitchKey, u"Enabled", 1);
    std::array<uint8_t, 256> brightest = Identity();
    std::array<uint8_t, 256> bright = Identity();
    TuneToneTableForVRS(100, 50, brightest.data());
    TuneToneTableForVRS(90, 50, bright.data());
    for (int i = 0; i < 256; ++i) {
        // Equality has to be allowed, since both tables reach 255 at the last entry; the strict
        // check on entry 0 then shows that the two settings really differ.
        ASSERT_GE(brightest[i], bright[i]) << i;
    }
    EXPECT_GT(brightest[0], bright[0]);
    std::array<uint8_t, 256> both = Identity();
    TuneToneTableForVRS(100, 100, both.data());
    EXPECT_NE(both[0], 127);
    EXPECT_EQ(both[255], 255);
}

TEST_F(TuneForVRS, AnythingButTheDwordOneLeavesTheTable) {
    const std::array<uint8_t, 256> identity = Identity();
    std::array<uint8_t, 256> table = identity;
    TuneToneTableForVRS(90, 50, table.data());
    EXPECT_EQ(table, identity) << "no key";
    for (DWORD value : {0u, 2u}) {
        testing_support::SeedDword(HKEY_LOCAL_MACHINE, kSwitchKey, u"Enabled", value);
        // The same table is passed on from case to case, so a change made by one case also shows
        // in the checks after it.
        TuneToneTableForVRS(90, 50, table.data());
        EXPECT_EQ(table, identity) << value;
    }
    // The text replaces the number under the same value name, so only the type keeps this "1" from
    // switching the tuning on.
    testing_support::SeedString(HKEY_LOCAL_MACHINE, kSwitchKey, u"Enabled", u"1");
    TuneToneTableForVRS(90, 50, table.data());
    EXPECT_EQ(table, identity) << "a text";
}

} // namespace
