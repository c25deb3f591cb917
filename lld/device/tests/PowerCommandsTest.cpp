// The power and maintenance commands: the sleep time coded and read back by device, the probe sent
// once a process, the firmware revision that allows power-off and the region it depends on, the
// counters in host order, the warning and clock writes, and the firmware's chunks.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CommandFixture.h"
#include "lld/device/access/RegionCheck.h"
#include "platform/advapi32/registry/registry.h"

namespace lld_device_tests {
namespace {

// Checks the engine's sleep-time, counter, warning, clock and firmware commands by the bytes that
// pass over a scripted link. The off time depends on the probe's answer, kept for the process
// until ResetProcessState, on the revision taken from Inquiry, and on the region, read from the
// registry value under this key or else from the locale. Answers are queued in the order the
// engine asks for them. A pinned region would outlast its test, so TearDown removes it.
const WCHAR kGeoKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Nls\\Geo";

// Pins the prefix's region for the test; 0 removes the pin.
void PinRegion(DWORD geoId) {
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, kGeoKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    // The result is ignored because TearDown also comes here after tests that pinned nothing.
    if (geoId == 0) {
        RegDeleteValueW(key, u"Nation");
    } else {
        ASSERT_EQ(RegSetValueExW(key, u"Nation", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&geoId),
                                 sizeof(geoId)),
                  ERROR_SUCCESS);
    }
    RegCloseKey(key);
}

class PowerCommandTest : public CommandTest {
protected:
    void TearDown() override {
        PinRegion(0);
        CommandTest::TearDown();
    }
    // The probe's answer: supported when the device takes the four-byte read.
    void AnswerProbe(bool supported) {
        if (supported) {
            AnswerData({0, 15, 0, 45});
        } else {
            // A refused probe puts two commands on record, since the engine follows it with
            // REQUEST SENSE.
            AnswerFailedRead({}, SenseBytes(0x05, 0x24, 0x00));
        }
    }
};

TEST_F(PowerCommandTest, SetSleepTimeCodesTheOffTimeByDevice) {
    // With support, off times from 30 to 59 go out one higher: 45 becomes 46, 0x2E. Without
    // support group A sends the time as it is, while group B leaves it out and sends the two-byte
    // sleep time alone. 01A9 sends two bytes even when the probe succeeds.
    const struct {
        const char* name;
        DWORD product;
        bool supported;
        WORD off;
        Bytes expectedData;
    } cases[] = {
        {"30 goes out one higher", 0x01B3, true, 30, {0x00, 0x0F, 0x00, 0x1F}},
        {"59 goes out as 60", 0x01B3, true, 59, {0x00, 0x0F, 0x00, 0x3C}},
        {"29 unchanged", 0x01B3, true, 29, {0x00, 0x0F, 0x00, 0x1D}},
        {"240 unchanged", 0x01B3, true, 240, {0x00, 0x0F, 0x00, 0xF0}},
        {"group A without support", 0x01B3, false, 30, {0x00, 0x0F, 0x00, 0x1E}},
        {"group B with support", 0x01C7, true, 45, {0x00, 0x0F, 0x00, 0x2E}},
        {"group B without support", 0x01C2, false, 45, {0x00, 0x0F}},
        {"01A9", 0x01A9, true, 45, {0x00, 0x0F}},
    };
    for (const auto& c : cases) {
        // Forgets the last case's probe answer; otherwise no probe would be sent and the write
        // would take the answer meant for it.
        CEngineInterface::ResetProcessState();
        UseProduct(c.product);
        AnswerProbe(c.supported);
        AnswerGood();
        EXPECT_TRUE(engine.SetSleepTime(15, c.off)) << c.name;
        // The checks use the first and last CDB, since a refused probe puts a REQUEST SENSE
        // between them.
        const auto cdbs = SentCdbs();
        ASSERT_FALSE(cdbs.empty()) << c.name;
        EXPECT_EQ(cdbs.front(), (Bytes{0xE0, 0, 0x9E, 0, 0, 0, 0, 0, 4, 0})) << c.name; // the probe
        EXPECT_EQ(cdbs.back(), (Bytes{0xE1, 0, 0x9F, 0, 0, 0, 0, 0, BYTE(c.expectedData.size()), 0}))
            << c.name;
        EXPECT_EQ(SentData().back(), c.expectedData) << c.name;
    }
}

TEST_F(PowerCommandTest, GetSleepTimeReplacesTheUnsetOffTime) {
    // A device value of 30 counts as unset. In North America it becomes 0, even at revision 1.00;
    // elsewhere it becomes 240 if the firmware allows power-off and stays 30 if not. A replacement
    // is also written to the device. Values from 31 to 59 are lowered by one, undoing
    // SetSleepTime, so 31 reads as 30 and is not replaced.
    const struct {
        const char* name;
        DWORD region;
        const char* revision;
        WORD deviceOff;
        WORD expectedOff;
        bool expectedWrite;
    } cases[] = {
        {"North America", 244, "1.05", 30, 0, true},
        {"Canada", 39, "1.00", 30, 0, true},
        {"Germany, newer firmware", 94, "1.05", 30, 240, true},
        {"Germany, reference firmware", 94, "1.02", 30, 30, false},
        {"45 reported one lower", 94, "1.05", 45, 44, false},
        {"31 reported as 30", 94, "1.05", 31, 30, false},
        {"60 unchanged", 94, "1.05", 60, 60, false},
        {"0 unchanged", 94, "1.05", 0, 0, false},
    };
    for (const auto& c : cases) {
        CEngineInterface::ResetProcessState();
        CEngineInterface fresh;
        ASSERT_TRUE(fresh.SetDevice(&device));
        PinRegion(c.region);
        link->ClearRecord();
        // A fresh layer for each case, so that its first Inquiry keeps the revision.
        Bytes inquiry(96, 0);
        // SCSI INQUIRY data holds the four-character product revision at byte 32.
        std::memcpy(inquiry.data() + 32, c.revision, 4);
        AnswerData(inquiry);
        InquiryData data{};
        ASSERT_TRUE(fresh.Inquiry(&data));
        // The engine reads the times first and probes after, so the answers are queued in that
        // order.
        AnswerData({0x00, 0x0F, BYTE(c.deviceOff >> 8), BYTE(c.deviceOff)});
        AnswerData({0x00, 0x0F, 0x00, 0x2D}); // the probe
        if (c.expectedWrite) {
            AnswerGood();
        }
        WORD sleep = 0;
        WORD off = 0;
        EXPECT_TRUE(fresh.GetSleepTime(&sleep, &off)) << c.name;
        EXPECT_EQ(sleep, 15) << c.name;
        EXPECT_EQ(off, c.expectedOff) << c.name;
        const auto data2 = SentData();
        EXPECT_EQ(data2.size(), c.expectedWrite ? 1u : 0u) << c.name;
        if (c.expectedWrite) {
            EXPECT_EQ(data2[0], (Bytes{0x00, 0x0F, BYTE(c.expectedOff >> 8), BYTE(c.expectedOff)})) << c.name;
        }
    }
}

TEST_F(PowerCommandTest, ProbeIsSentOncePerProcess) {
    AnswerProbe(false);
    EXPECT_FALSE(engine.GetPowerOffSupport());
    CEngineInterface second;
    ASSERT_TRUE(second.SetDevice(&device));
    EXPECT_FALSE(second.GetPowerOffSupport());
    EXPECT_FALSE(engine.GetPowerOffSupport());
    EXPECT_EQ(SentCdbs().size(), 2u); // the probe and its REQUEST SENSE
    const auto lines = Lines(kEngineFeature);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), u"GetPowerOffSupport Entered"), 3);
    // Three calls enter but one reaches this exit line: the others, one of them on a second
    // engine, return the kept answer before it.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), u"GetPowerOffSupport Exit. [FALSE]"), 1);
}

TEST_F(PowerCommandTest, PowerOffFirmwareComparesTheRevisionByGroup) {
    // Group A needs a revision above 1.02 and group B one above 1.10; 01A9 is refused even at
    // 9.99. T.22 passes although it starts with a letter.
    const struct {
        DWORD product;
        const char* revision;
        bool expected;
    } cases[] = {
        {0x01B3, "1.02", false}, {0x01B3, "1.03", true},  {0x01CE, "T.22", true},  {0x01C2, "1.10", false},
        {0x01C7, "1.11", true},  {0x01A9, "9.99", false}, {0x01B3, "0.99", false},
    };
    for (const auto& c : cases) {
        CEngineInterface fresh;
        UseProduct(c.product);
        ASSERT_TRUE(fresh.SetDevice(c.product == 0x01B3 ? static_cast<CDevice*>(&device) : &other));
        Bytes inquiry(96, 0);
        std::memcpy(inquiry.data() + 32, c.revision, 4);
        AnswerData(inquiry);
        InquiryData data{};
        ASSERT_TRUE(fresh.Inquiry(&data));
        EXPECT_EQ(fresh.IsPowerOffFirmware(), c.expected) << c.product << " " << c.revision;
    }
    // Never read: below every revision.
    EXPECT_FALSE(engine.IsPowerOffFirmware());
}

TEST_F(PowerCommandTest, RegionThatCannotBeReadCountsAsNorthAmerica) {
    const char* lang = std::getenv("LANG");
    const char* all = std::getenv("LC_ALL");
    // Copied, because setenv may invalidate the pointers that getenv returned.
    const std::string savedLang = lang != nullptr ? lang : "";
    const std::string savedAll = all != nullptr ? all : "";
    ::setenv("LC_ALL", "C", 1);
    ::setenv("LANG", "C", 1);
    // With no region pinned the locale decides, and C, which names no country, counts as North
    // America. LC_ALL overrides LANG, so the later steps change LC_ALL alone.
    EXPECT_TRUE(IsNorthAmericaRegion());
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    EXPECT_FALSE(IsNorthAmericaRegion());
    ::setenv("LC_ALL", "es_MX.UTF-8", 1);
    EXPECT_TRUE(IsNorthAmericaRegion());
    // The locale is still es_MX, so the change to false shows that the registry value wins.
    PinRegion(94);
    EXPECT_FALSE(IsNorthAmericaRegion());
    savedAll.empty() ? ::unsetenv("LC_ALL") : ::setenv("LC_ALL", savedAll.c_str(), 1);
    savedLang.empty() ? ::unsetenv("LANG") : ::setenv("LANG", savedLang.c_str(), 1);
}

TEST_F(PowerCommandTest, CountersTurnToHostOrder) {
    Bytes counter = {0x00, 0x01, 0x02, 0x03};
    counter.resize(14, 0xEE);
    AnswerData(counter);
    CounterData data{};
    EXPECT_TRUE(engine.GetCounter(&data));
    EXPECT_EQ(SentCdbs()[0], (Bytes{0xE0, 0, 0x86, 0, 0, 0, 0, 0, 0x0E, 0}));
    // The bytes arrive high byte first. Unary plus passes a value, so the macro binds no reference
    // to the field itself.
    EXPECT_EQ(+data.dwTotalCounter, 0x00010203u);
    EXPECT_TRUE(DataLogHas(u"dwTotalCounter = 0x00010203\nbyReserved_0x04: "));

    // A read of 0x18 bytes reaches into the reserved field at offset 0x10 and leaves 0x77 there;
    // one of 0x10 bytes ends just before it, so it stays 0.
    const struct {
        DWORD product;
        BYTE length;
    } cases[] = {{0x01B3, 0x18}, {0x01CE, 0x18}, {0x01C2, 0x10}, {0x01A9, 0x10}};
    for (const auto& c : cases) {
        UseProduct(c.product);
        Bytes answer = {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4};
        answer.resize(c.length, 0x77);
        AnswerData(answer);
        AllCounters all{};
        EXPECT_TRUE(engine.GetAllCounters(&all));
        EXPECT_EQ(SentCdbs()[0], (Bytes{0xE0, 0, 0x9C, 0, 0, 0, 0, 0, c.length, 0}));
        EXPECT_EQ(+all.dwClearRollerScanCount, 1u);
        EXPECT_EQ(+all.dwRollerScanWarning, 4u);
        EXPECT_EQ(all.byReserved_0x10[0], c.length == 0x18 ? 0x77 : 0);

        // The failing read still delivers data, and the struct holds the earlier counters, so
        // zeros afterwards show that the command clears it on failure.
        AnswerFailedRead(answer, SenseBytes(0x02, 0x04, 0x01));
        EXPECT_FALSE(engine.GetAllCounters(&all));
        const AllCounters zero{};
        EXPECT_EQ(std::memcmp(&all, &zero, sizeof(all)), 0);
    }
}

TEST_F(PowerCommandTest, WarningAndClockWritesSendZeroPadding) {
    // Both numbers go out as four bytes, high byte first: 0x100 becomes 00 00 01 00. 01B3 gets
    // four zero bytes more than 01C7, and the CDB length follows, 12 against 8.
    const struct {
        DWORD product;
        Bytes expected;
    } thresholds[] = {
        {0x01B3, {0, 0, 0x01, 0x00, 0, 0, 0x02, 0x00, 0, 0, 0, 0}},
        {0x01C7, {0, 0, 0x01, 0x00, 0, 0, 0x02, 0x00}},
    };
    for (const auto& c : thresholds) {
        UseProduct(c.product);
        AnswerGood();
        EXPECT_TRUE(engine.ClearWarning(0x100, 0x200));
        EXPECT_EQ(SentCdbs()[0], (Bytes{0xE1, 0, 0x9D, 0, 0, 0, 0, 0, BYTE(c.expected.size()), 0}));
        EXPECT_EQ(SentData()[0], c.expected);
    }

    UseProduct(0x01B3);
    CounterReset reset{};
    reset.byCleanRoller = COUNTER_RESET_CLEAR_ROLLER_SCAN_COUNT;
    // Junk in a reserved byte must go out as zero, so the caller's struct cannot be sent as it
    // stands; the clock's reserved bytes below are checked the same way.
    reset.byReserved_0x01[1] = 0x99;
    AnswerGood();
    EXPECT_TRUE(engine.ClearWarning(&reset));
    EXPECT_EQ(SentCdbs()[0], (Bytes{0xE1, 0, 0x91, 0, 0, 0, 0, 0, 4, 0}));
    EXPECT_EQ(SentData()[0], (Bytes{0x80, 0, 0, 0}));
    EXPECT_TRUE(DataLogHas(u"byCleanRoller = 0x80\n"));

    link->ClearRecord();
    ClockData clock{};
    clock.byYear = 124;
    clock.byMonth = 6;
    clock.byDay = 30;
    clock.byHour = 23;
    clock.byMinute = 59;
    clock.bySecond = 58;
    std::memset(clock.byReserved_0x06, 0xAB, sizeof(clock.byReserved_0x06));
    AnswerGood();
    EXPECT_TRUE(engine.SetTime(&clock));
    EXPECT_EQ(SentCdbs()[0], (Bytes{0xE1, 0, 0x85, 0, 0, 0, 0, 0, 0x0C, 0}));
    EXPECT_EQ(SentData()[0], (Bytes{124, 6, 30, 23, 59, 58, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(Logged(kEngineFeature, u"SetTime Params: "));
    EXPECT_TRUE(DataLogHas(u"byYear = 0x7C\nbyMonth = 0x06\n"));
}

TEST_F(PowerCommandTest, FirmwareChunksCarryOffsetAndLength) {
    const Bytes chunk(8192, 0x42);
    AnswerGood();
    EXPECT_TRUE(engine.SendFirmware(chunk.data(), 8192, 0x1A0000));
    // WRITE BUFFER, 0x3B, carries the offset in bytes 3 to 5 and the length in bytes 6 to 8, high
    // byte first: 0x1A0000 is 1A 00 00 and 8192 is 00 20 00.
    EXPECT_EQ(SentCdbs()[0], (Bytes{0x3B, 0x05, 0x00, 0x1A, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00}));
    EXPECT_EQ(SentData()[0], chunk);

    link->ClearRecord();
    AnswerGood();
    // A null chunk zeroes offset and length in the CDB despite the arguments, and there is no data
    // phase: the trace shows the command going out and the status coming in.
    EXPECT_TRUE(engine.SendFirmware(nullptr, 8192, 0x1A0000));
    EXPECT_EQ(SentCdbs()[0], (Bytes{0x3B, 0x05, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(link->Trace(), (Trace{"out 24", "in 16"}));
}

} // namespace
} // namespace lld_device_tests
