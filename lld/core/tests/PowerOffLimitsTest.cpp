// The power-off range by model, revision and region, the administrator's switch, and what an open
// writes to the device when its power-off time is outside the range.
#include <gtest/gtest.h>

#include <cstring>

#include "CoreFixture.h"
#include "lld/core/scanner/PowerOffLimits.h"
#include "lld/settings/nvdata/DeviceValues.h"
#include "testing/platform/RegistrySeed.h"

namespace lld_core_tests {
namespace {

using testing_support::SeedDword;
using testing_support::SeedValue;

// Checks the power-off range in three stages: PowerOffRangeFor on hand-built inquiry data,
// IsPowerOffDisabled on seeded registry values, and then whole opens of a simulated scanner. The
// open tests compare the time left on the device, the sleep time writes in the transcript and the
// values GetDeviceValues reports. Region, switch, model, revision and times have to be in place
// before the open, because the open is what acts on them.
constexpr char16_t kMakerKey[] = u"software\\morvaleen";
constexpr char16_t kGeoKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Nls\\Geo";
// Windows GeoID numbers, one country outside North America and one inside it, which is the
// distinction the range depends on.
constexpr DWORD kGermany = 94;
constexpr DWORD kCanada = 39;

// Builds inquiry data with fixed-width fields and no terminators: the product is clipped to its
// field and padded with spaces, or with X when bFillAll is set. The revision must have at least
// four characters, as four are always copied.
InquiryData InquiryOf(const char* product, const char* revision, bool bFillAll = false) {
    InquiryData inquiry{};
    inquiry.byQualifierDevType = 6;
    std::memset(inquiry.byProductID, bFillAll ? 'X' : ' ', sizeof(inquiry.byProductID));
    std::memcpy(inquiry.byProductID, product, std::min(std::strlen(product), sizeof(inquiry.byProductID)));
    std::memcpy(inquiry.byProductRevLvl, revision, 4);
    return inquiry;
}

TEST(PowerOffRangeTest, FollowsModelRevisionAndRegion) {
    struct Case {
        const char* product;
        const char* revision;
        bool bNorthAmerica;
        bool bHasTimer;
        PowerOffRange range;
    };
    // Ranges are minimum, maximum and default. Revision decides between no timer, the short range
    // and the long one: 66xx has none at 1.05, up to 60 at 1.10 and up to 4320 at 1.12. North
    // America keeps the maximum but sets minimum and default to 0, so 8872 at 2.00 goes from 30,
    // 4320, 240 to 0, 4320, 0.
    const Case cases[] = {
        {"QL8872", "1.02", false, true, {0, 60, 45}},
        {"QL8872", "1.01", false, true, {0, 60, 45}},
        {"QL8872", "1.02", true, true, {0, 60, 0}},
        {"QL8872", "2.00", false, true, {30, 4320, 240}},
        {"QL8872", "2.00", true, true, {0, 4320, 0}},
        {"QL7725", "T.22", false, true, {30, 4320, 240}},
        {"QL6610", "1.05", false, false, {}},
        {"QL6619", "1.10", false, true, {0, 60, 45}},
        {"QL6610", "1.10", true, true, {0, 60, 0}},
        {"QL6619", "1.12", false, true, {30, 4320, 240}},
        // 8872 is looked for first.
        {"QL6610-8872", "1.05", false, true, {30, 4320, 240}},
        {"QL5560", "9.99", false, false, {}},
        {"", "2.00", false, false, {}},
    };
    for (const Case& c : cases) {
        const std::optional<PowerOffRange> range =
            PowerOffRangeFor(InquiryOf(c.product, c.revision), c.bNorthAmerica);
        // Stops the test on a mismatch. For models without a timer the range in the table is only
        // a filler and is not compared.
        ASSERT_EQ(range.has_value(), c.bHasTimer) << c.product << " " << c.revision;
        if (range) {
            EXPECT_EQ(range->wMinimum, c.range.wMinimum)
                << c.product << " " << c.revision << " " << c.bNorthAmerica;
            EXPECT_EQ(range->wMaximum, c.range.wMaximum)
                << c.product << " " << c.revision << " " << c.bNorthAmerica;
            EXPECT_EQ(range->wDefault, c.range.wDefault)
                << c.product << " " << c.revision << " " << c.bNorthAmerica;
        }
    }
}

TEST(PowerOffRangeTest, SearchesOnlyTheSixteenProductBytes) {
    // A model number that would begin in the revision field behind a full product id is not found.
    InquiryData inquiry = InquiryOf("XXXXXXXXXXXXXX88", "72.0", true);
    EXPECT_FALSE(PowerOffRangeFor(inquiry, false).has_value());
    // Here the number takes up the last four of the sixteen bytes, so a search that stopped short
    // of the field's end would miss it.
    inquiry = InquiryOf("XXXXXXXXXXXX8872", "2.00", true);
    EXPECT_TRUE(PowerOffRangeFor(inquiry, false).has_value());
}

TEST(PowerOffSwitchTest, IsAFourByteDwordOtherThanZero) {
    struct Case {
        DWORD type;
        std::vector<std::uint8_t> bytes;
        bool bDisabled;
    };
    // 0x100 has a zero low byte, so reading one byte only would miss it. The two- and eight-byte
    // values begin with a 1 and still do not count, since the size must be exactly four.
    const Case cases[] = {
        {REG_DWORD, testing_support::DwordBytes(1), true},
        {REG_DWORD, testing_support::DwordBytes(0x100), true},
        {REG_DWORD, testing_support::DwordBytes(0), false},
        {REG_BINARY, testing_support::DwordBytes(1), false},
        {REG_SZ, testing_support::TextBytes(u"1"), false},
        {REG_DWORD, {1, 0}, false},
        {REG_DWORD, {1, 0, 0, 0, 0, 0, 0, 0}, false},
    };
    // With no value seeded yet, power-off counts as enabled.
    EXPECT_FALSE(IsPowerOffDisabled());
    for (const Case& c : cases) {
        SeedValue(HKEY_LOCAL_MACHINE, kMakerKey, u"DisablePowerOff", c.type, c.bytes);
        EXPECT_EQ(IsPowerOffDisabled(), c.bDisabled) << c.type << " " << c.bytes.size();
    }
}

class PowerOffOpenTest : public CoreTest {
protected:
    // Opens a scanner of the model and revision whose device holds the times, in the region.
    void OpenWith(const char* model, const char* revision, WORD wSleep, WORD wOff, DWORD dwGeo) {
        // Everything the open reads is set first. The transcript is cleared last before it, so
        // that SleepTimeWrites shows what this open sent and nothing from the setup.
        SeedDword(HKEY_LOCAL_MACHINE, kGeoKey, u"Nation", dwGeo);
        Plug();
        scanner->GetIdentity().SetModel(model);
        scanner->GetIdentity().SetFirmwareRevision(revision);
        scanner->GetCounters().SetSleepTimes(wSleep, wOff);
        ClearTranscript();
        lld = Open();
    }
    // Kept in the fixture so that the driver stays open while a test looks at the results. Tests
    // that call OpenWith again reset it first, so the earlier driver is gone before the next
    // scanner is plugged.
    std::unique_ptr<CScannerLLD> lld;
};

TEST_F(PowerOffOpenTest, RaisesATimeBelowTheMinimumToTheDefault) {
    // 10 is below the minimum of 30 and goes to the default of 240, not to the minimum.
    OpenWith("QL8872", "2.00", 15, 10, kGermany);
    EXPECT_EQ(scanner->GetCounters().OffTime(), 240);
    const EngineDeviceValues values = GetDeviceValues();
    EXPECT_EQ(values.iPowerOffTime, 240);
    EXPECT_EQ(values.wPowerOffMinimum, 30);
    EXPECT_EQ(values.wPowerOffMaximum, 4320);
    EXPECT_EQ(values.wPowerOffDefault, 240);
    // One write carries both times, so the sleep time of 15 has to be sent back unchanged along
    // with the new power-off time.
    const std::vector<std::pair<WORD, WORD>> expected = {{15, 240}};
    EXPECT_EQ(SleepTimeWrites(), expected);
}

TEST_F(PowerOffOpenTest, LeavesATimeInsideTheRange) {
    struct Case {
        const char* model;
        const char* revision;
        WORD wOff;
        DWORD dwGeo;
    };
    // 0 is not below a minimum of 0; a scanner without a power-off timer keeps what it has.
    const Case cases[] = {
        {"QL8872", "1.02", 0, kGermany}, {"QL8872", "2.00", 0, kCanada}, {"QL6610", "1.05", 10, kGermany}};
    for (const Case& c : cases) {
        OpenWith(c.model, c.revision, 15, c.wOff, c.dwGeo);
        // No write at all is expected, not even one that repeats the present value.
        EXPECT_TRUE(SleepTimeWrites().empty()) << c.model << " " << c.revision;
        EXPECT_EQ(GetDeviceValues().iPowerOffTime, c.wOff) << c.model << " " << c.revision;
        lld.reset();
    }
}

TEST_F(PowerOffOpenTest, ARangeLessModelKeepsTheRangeBefore) {
    OpenWith("QL8872", "1.02", 15, 20, kGermany);
    lld.reset();
    OpenWith("QL6610", "1.05", 15, 20, kGermany);
    const EngineDeviceValues values = GetDeviceValues();
    // The first open published 0 to 60 with default 45. The second model has no range and leaves
    // those values standing, which shows that they outlive the driver object.
    EXPECT_EQ(values.wPowerOffMaximum, 60);
    EXPECT_EQ(values.wPowerOffDefault, 45);
}

TEST_F(PowerOffOpenTest, TheSwitchTurnsPowerOffOffWhateverTheModel) {
    SeedDword(HKEY_LOCAL_MACHINE, kMakerKey, u"DisablePowerOff", 1);
    // The second model has no power-off range, yet the switch makes the open write 0 to it as
    // well. The sleep time of 15 stays as it was.
    for (const char* model : {"QL8872", "QL5560"}) {
        OpenWith(model, "2.00", 15, 120, kGermany);
        const std::vector<std::pair<WORD, WORD>> expected = {{15, 0}};
        EXPECT_EQ(SleepTimeWrites(), expected) << model;
        EXPECT_EQ(GetDeviceValues().iPowerOffTime, 0) << model;
        lld.reset();
    }
}

// The 0 the switch leaves on the device is not below the minimum for it: raised to the default,
// automatic power-off would be on again after every other open.
TEST_F(PowerOffOpenTest, TheSwitchKeepsZeroWhereTheMinimumIsAbove) {
    SeedDword(HKEY_LOCAL_MACHINE, kMakerKey, u"DisablePowerOff", 1);
    OpenWith("QL8872", "2.00", 15, 0, kGermany);
    // The device already holds 0, so there is nothing to write. The published minimum stays 30 all
    // the same, so the reported time may lie below it while the switch is on.
    EXPECT_TRUE(SleepTimeWrites().empty());
    EXPECT_EQ(scanner->GetCounters().OffTime(), 0);
    EXPECT_EQ(GetDeviceValues().iPowerOffTime, 0);
    EXPECT_EQ(GetDeviceValues().wPowerOffMinimum, 30);
}

TEST_F(PowerOffOpenTest, AFailedWriteLeavesTheDeviceValueAndTheOpenGoesOn) {
    SeedDword(HKEY_LOCAL_MACHINE, kGeoKey, u"Nation", kGermany);
    Plug();
    // Only the revision is set, so the model is the one the simulated scanner starts with.
    scanner->GetIdentity().SetFirmwareRevision("2.00");
    scanner->GetCounters().SetSleepTimes(15, 10);
    // The fault has to be in place before the open, which tries to raise the 10 and gets this
    // sense in answer. The reported time must then be what the device still holds, not the default
    // that failed to reach it.
    scanner->GetFaults().SenseOn(sim::CommandMatch{0xE1, 0x9F}, sim::Sense{0x05, 0x24, 0x00});
    lld = Open();
    EXPECT_EQ(GetDeviceValues().iPowerOffTime, 10);
    EXPECT_EQ(lld->GetState(), ScannerState::Open);
}

} // namespace
} // namespace lld_core_tests
