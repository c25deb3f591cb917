// Counters, clock, wake and sleep, the panel and the power timers, per model group, against the
// device's own state.
#include <cstring>

#include "SimEngineFixture.h"
#include "lld/device/access/RegionCheck.h"
#include "platform/kernel32/clock.h"

namespace lld_device_simtests {
namespace {

// Each test sets a state on the simulated panel, counters or firmware, issues engine calls, and
// then checks both the host's result and what reached the device. Where products differ, a test
// attaches them one after another, and each Attach brings a fresh scanner and an empty transcript.
// Checks through LastCdb and LastCommand look at the newest command only, so they must directly
// follow the call they are about. Tests that depend on elapsed time slow the platform clock before
// attaching and move it by hand.
class SimPanelCommandsTest : public SimEngineTest {};

// Product 01A9 is in neither group list; here it counts as not group A and takes the other branch
// of each check.
bool IsGroupA(WORD product) {
    return product == 0x01B3 || product == 0x01CE;
}

TEST_F(SimPanelCommandsTest, CountersAndThresholdsByModelGroup) {
    for (WORD product : kAllProducts) {
        SCOPED_TRACE(product);
        Attach(product);
        const bool groupA = IsGroupA(product);
        sim::Counters& counters = Scanner().GetCounters();
        counters.SetTotal(0x00012345);
        counters.SetCounts(1000, 25000);
        counters.SetThresholds(5000, 200000);

        CounterData counter{};
        ASSERT_TRUE(engine.GetCounter(&counter));
        // The unary plus hands the macro a value instead of a reference to the record's field.
        EXPECT_EQ(+counter.dwTotalCounter, 0x00012345u);

        AllCounters all{};
        ASSERT_TRUE(engine.GetAllCounters(&all));
        // Byte 8 of the CDB is the allocation length: 24 bytes for group A, 16 for the others.
        EXPECT_EQ(LastCdb()[8], groupA ? 0x18 : 0x10);
        EXPECT_EQ(+all.dwClearRollerScanCount, 1000u);
        EXPECT_EQ(+all.dwRollerScanCount, 25000u);
        EXPECT_EQ(+all.dwClearRollerScanWarning, 5000u);
        EXPECT_EQ(+all.dwRollerScanWarning, 200000u);

        // This overload resets one counter, chosen by byCleanRoller. One reset of each kind in the
        // counts below shows that neither call touched the other counter.
        CounterReset reset{};
        reset.byCleanRoller = COUNTER_RESET_CLEAR_ROLLER_SCAN_COUNT;
        ASSERT_TRUE(engine.ClearWarning(&reset));
        reset.byCleanRoller = COUNTER_RESET_ROLLER_SCAN_COUNT;
        ASSERT_TRUE(engine.ClearWarning(&reset));
        EXPECT_EQ(counters.CleaningResets(), 1u);
        EXPECT_EQ(counters.ReplacementResets(), 1u);
        EXPECT_EQ(counters.SinceCleaning(), 0u);
        EXPECT_EQ(counters.SinceReplacement(), 0u);
        reset.byCleanRoller = 0x01; // neither counter
        EXPECT_FALSE(engine.ClearWarning(&reset));

        // The two-number overload writes thresholds instead of resetting counts; group A's payload
        // is four bytes longer.
        ASSERT_TRUE(engine.ClearWarning(6000, 250000));
        EXPECT_EQ(LastCommand().dataOut.size(), groupA ? 12u : 8u);
        EXPECT_EQ(counters.CleaningThreshold(), 6000u);
        EXPECT_EQ(counters.ReplacementThreshold(), 250000u);
    }
}

TEST_F(SimPanelCommandsTest, ClockAndWakeOrSleep) {
    Attach(0x01C2);
    ClockData clock{};
    // The year goes in as an offset from 1900: 126 is received as 2026.
    clock.byYear = 126;
    clock.byMonth = 12;
    clock.byDay = 15;
    clock.byHour = 7;
    clock.byMinute = 32;
    clock.bySecond = 59;
    ASSERT_TRUE(engine.SetTime(&clock));
    const std::optional<sim::ClockRecord> received = Scanner().Received().Clock();
    ASSERT_TRUE(received);
    EXPECT_EQ(received->year, 2026);
    EXPECT_EQ(received->month, 12);
    EXPECT_EQ(received->second, 59);
    clock.byMonth = 13;
    EXPECT_FALSE(engine.SetTime(&clock));

    ASSERT_TRUE(engine.Wakup_Sleep(false));
    EXPECT_TRUE(Scanner().GetCounters().Asleep());
    ASSERT_TRUE(engine.Wakup_Sleep(true));
    EXPECT_FALSE(Scanner().GetCounters().Asleep());
    EXPECT_EQ(LastCommand().dataOut, (Bytes{0x05, 0x00}));
}

TEST_F(SimPanelCommandsTest, KeyEventsByProduct) {
    // Group A: one 12-byte record while the scanner is ready.
    Attach(0x01CE);
    Scanner().GetPanel().SetPanelState(0x83);
    Scanner().GetPanel().QueueKeyEvent(sim::KeyData(0, 1));
    Scanner().GetPanel().QueueKeyEvent(sim::KeyData(2, 1));
    KeyEvent event{};
    ASSERT_TRUE(engine.GetKeyEvent(&event));
    EXPECT_EQ(event.byPanelState, 0x83);
    EXPECT_EQ(event.Header.byRemainAndNumEvents, 2);
    // The expected key bytes hold the first KeyData argument from bit 6 and the second from bit 4:
    // (0, 1) gives 0x10 and (2, 1) gives 0x80 + 0x10 = 0x90.
    EXPECT_EQ(event.Data.byKeyData[0], 0x10);
    EXPECT_EQ(event.Data.byKeyData[1], 0x90);
    // The engine asks for the scanner status before it fetches the key record; that status decides
    // between reading and draining, as the next part shows.
    EXPECT_EQ(CommandNames(), (std::vector<std::string>{"E0 01 scanner status", "E0 B2 key event"}));

    // Group A in a stopped state: every queued event is drained and the record comes back clear.
    for (int i = 0; i < 12; ++i) {
        Scanner().GetPanel().QueueKeyEvent(sim::KeyData(1, 2));
    }
    Scanner().GetFaults().ForceStatusWord(0x16000000);
    // The 0xEE fill proves that the zeros compared below were written by the call and not left
    // over.
    std::memset(&event, 0xEE, sizeof(event));
    ASSERT_TRUE(engine.GetKeyEvent(&event));
    const KeyEvent clear{};
    EXPECT_EQ(std::memcmp(&event, &clear, sizeof(event)), 0);
    EXPECT_EQ(Scanner().GetPanel().QueuedKeyEvents(), 0u);

    // 01C7 and 01A9: a two-byte record into the header and the first key byte.
    for (WORD product : {WORD{0x01C7}, WORD{0x01A9}}) {
        SCOPED_TRACE(product);
        Attach(product);
        Scanner().GetPanel().QueueKeyEvent(sim::KeyData(0, 3));
        event = {};
        ASSERT_TRUE(engine.GetKeyEvent(&event));
        EXPECT_EQ(LastCdb()[8], 0x02);
        EXPECT_EQ(event.Header.byRemainAndNumEvents, 1);
        EXPECT_EQ(event.Data.byKeyData[0], 0x30);
        // The event is not cleared before this read, so the count has to drop from 1 to 0 through
        // the call itself, even with the queue empty.
        ASSERT_TRUE(engine.GetKeyEvent(&event));
        EXPECT_EQ(event.Header.byRemainAndNumEvents, 0);
    }
}

TEST_F(SimPanelCommandsTest, TheKeyOfProduct01C2IsTimedByTheHost) {
    // Platform time all but stands still; only AdvanceClock moves it.
    ASSERT_TRUE(platform::SetClockSpeed(0.001));
    Attach(0x01C2);
    // The first poll comes while the key is down and gives 01/34. After release, a 500 ms press
    // gives 01/70, a 2500 ms press gives 81/B4 and then 01/70 on the next poll, and a 5000 ms
    // press gives nothing.
    struct Case {
        DWORD heldMs;
        std::vector<std::pair<BYTE, BYTE>> afterRelease; // header and key data, poll by poll
    };
    const Case cases[] = {
        {500, {{0x01, 0x70}}},
        {2500, {{0x81, 0xB4}, {0x01, 0x70}}},
        {5000, {{0x00, 0x00}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heldMs);
        Scanner().GetPanel().PressKey(c.heldMs);
        KeyEvent event{};
        ASSERT_TRUE(engine.GetKeyEvent(&event));
        EXPECT_EQ(event.Header.byRemainAndNumEvents, 0x01);
        EXPECT_EQ(event.Data.byKeyData[0], 0x34);
        // The extra 100 ms puts the next poll clearly after the release.
        ASSERT_TRUE(platform::AdvanceClock(c.heldMs + 100));
        for (const auto& [header, key] : c.afterRelease) {
            event = {};
            ASSERT_TRUE(engine.GetKeyEvent(&event));
            EXPECT_EQ(event.Header.byRemainAndNumEvents, header);
            EXPECT_EQ(event.Data.byKeyData[0], key);
        }
        // One more poll must come back empty, so nothing carries over into the next case, which
        // uses the same engine and scanner.
        event = {};
        ASSERT_TRUE(engine.GetKeyEvent(&event));
        EXPECT_EQ(event.Header.byRemainAndNumEvents, 0x00);
    }
    EXPECT_EQ(LastCdb(), (Bytes{0xE0, 0, 0x32, 0, 0, 0, 0, 0, 0x06, 0}));
}

TEST_F(SimPanelCommandsTest, IndicatorAndDuplexLedOnlyWhereTheDeviceHasThem) {
    for (WORD product : kAllProducts) {
        SCOPED_TRACE(product);
        Attach(product);
        // Starts as true so that the false expected from products outside group A must come from
        // the call.
        bool on = true;
        ASSERT_TRUE(engine.GetDuplexLED(&on));
        if (!IsGroupA(product)) {
            EXPECT_FALSE(on);
            EXPECT_FALSE(engine.SetIndicator(3));
            // Both calls were answered on the host: the LED query succeeds with false, the
            // indicator call fails, and no command is sent.
            EXPECT_TRUE(Commands().empty());
            continue;
        }
        EXPECT_TRUE(on); // panel state bit 7 clear
        ASSERT_TRUE(engine.SetIndicator(3));
        Scanner().GetPanel().SetPanelState(0x80);
        ASSERT_TRUE(engine.GetDuplexLED(&on));
        EXPECT_FALSE(on);
        ASSERT_TRUE(engine.SetIndicator(0x15));
        // Bit 7 of the written byte follows the duplex LED, the reverse of the panel state bit.
        // With the LED on, 3 goes out as 0x83; with it off, 0x15 goes out as 0x05, its bit 4
        // dropped.
        EXPECT_EQ(Scanner().GetPanel().IndicatorWrites(), (std::vector<BYTE>{0x83, 0x05}));
        EXPECT_EQ(device.GetTimeout(), DEVICE_DEFAULT_TIMEOUT_MS);
    }
}

TEST_F(SimPanelCommandsTest, FeedStatusColoursAndPanelImage) {
    Attach(0x01B3);
    Scanner().GetPanel().SetFeedButtons(false, true);
    FeedStatus status{};
    ASSERT_TRUE(engine.GetKeyEvent(&status));
    EXPECT_EQ(status.byFeedButtons, FEED_STATUS_DFD_STOP);

    ASSERT_TRUE(engine.SetColor(0, 0, 255, 255, 255, 255));
    // Each colour is packed into 16 bits, high byte first, and the second colour is sent before
    // the first: white is 0xFFFF, and blue 255 becomes 31 in the low five bits, 0x001F.
    EXPECT_EQ(LastCommand().dataOut, (Bytes{0xFF, 0xFF, 0x00, 0x1F}));
    EXPECT_EQ(Scanner().GetPanel().Colors(), std::make_pair(WORD{0xFFFF}, WORD{0x001F}));

    Bytes image(PANEL_IMAGE_LENGTH);
    for (std::size_t i = 0; i < image.size(); ++i) {
        // As 13 is odd, the bytes repeat only after 256 positions, so shifted data would show.
        image[i] = static_cast<BYTE>(i * 13);
    }
    ASSERT_TRUE(engine.SetLCDImage(image.data()));
    EXPECT_EQ(Scanner().GetPanel().LcdImage(), image);
}

TEST_F(SimPanelCommandsTest, PowerTimersWithAndWithoutThePowerOffTimer) {
    // Group A with the power-off timer (revision 1.05, above the group's 1.02).
    Attach(0x01B3);
    // The inquiry gives the engine the firmware revision that the power-off support of this group
    // depends on.
    InquiryData inquiry{};
    ASSERT_TRUE(engine.Inquiry(&inquiry));
    sim::Counters& counters = Scanner().GetCounters();
    WORD sleep = 0;
    WORD off = 0;
    // A device value of 45 is reported as 44, while 60 and 240 come back unchanged.
    for (const auto& [deviceOff, reported] : {std::pair<WORD, WORD>{45, 44}, {60, 60}, {240, 240}}) {
        counters.SetSleepTimes(15, deviceOff);
        ASSERT_TRUE(engine.GetSleepTime(&sleep, &off));
        EXPECT_EQ(sleep, 15);
        EXPECT_EQ(off, reported);
    }
    ASSERT_TRUE(engine.SetSleepTime(20, 30));
    // The off time of 30 is sent as 31 (0x1F), because 30 on the device stands for "not set"; the
    // sleep time of 20 goes out as it is.
    EXPECT_EQ(LastCommand().dataOut, (Bytes{0x00, 0x14, 0x00, 0x1F}));
    EXPECT_EQ(counters.OffTime(), 31);
    // The device's "not set" value is replaced and written back.
    counters.SetSleepTimes(15, 30);
    ASSERT_TRUE(engine.GetSleepTime(&sleep, &off));
    // The replacement depends on the region of the machine running the test, so the expectation
    // asks the same check.
    const WORD replaced = IsNorthAmericaRegion() ? 0 : 240;
    EXPECT_EQ(off, replaced);
    EXPECT_EQ(counters.OffTime(), replaced);
    // Four reads and a single probe of the power-off timer.
    std::size_t reads = 0;
    for (const sim::CommandRecord& command : Commands()) {
        // Adds one per matching command: three reads in the loop, one for the "not set" value and
        // one probe make five. A probe repeated before each call would raise the total.
        reads += command.name == "E0 9E sleep time" && command.length == 4;
    }
    EXPECT_EQ(reads, 5u);
}

TEST_F(SimPanelCommandsTest, AGroupBDeviceWithoutThePowerOffTimerKeepsTheSleepTimeAlone) {
    Attach(0x01C2);
    Scanner().GetCounters().SetPowerOffSupported(false);
    Scanner().GetCounters().SetSleepTimes(10, 240);
    EXPECT_FALSE(engine.GetPowerOffSupport());
    WORD sleep = 0;
    // Starts at 7 so that the 0 checked below must have been written by the call.
    WORD off = 7;
    ASSERT_TRUE(engine.GetSleepTime(&sleep, &off));
    EXPECT_EQ(sleep, 10);
    EXPECT_EQ(off, 0);
    ASSERT_TRUE(engine.SetSleepTime(15, 30));
    // Without the timer only the two-byte sleep time is sent. The requested 30 is dropped, and the
    // device keeps its 240.
    EXPECT_EQ(LastCommand().dataOut, (Bytes{0x00, 0x0F}));
    EXPECT_EQ(Scanner().GetCounters().SleepTime(), 15);
    EXPECT_EQ(Scanner().GetCounters().OffTime(), 240);
}

TEST_F(SimPanelCommandsTest, FirmwareChunksAndTheEndOfADownload) {
    Attach(0x01B3);
    Bytes chunk(8192);
    for (std::size_t i = 0; i < chunk.size(); ++i) {
        // Mixing in the high byte makes the 256-byte blocks differ: the first starts with 0, the
        // second with 1.
        chunk[i] = static_cast<BYTE>(i ^ (i >> 8));
    }
    ASSERT_TRUE(engine.SendFirmware(chunk.data(), 8192, 0x1A0000));
    // Bytes 3 to 5 carry the offset 0x1A0000 and bytes 6 to 8 the length, 8192 = 0x002000.
    EXPECT_EQ(LastCdb(), (Bytes{0x3B, 0x05, 0x00, 0x1A, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00}));
    // Chunks count from 0, so this fails the second one, at 0x1A0000 + 0x2000. It is not stored,
    // which is why a single chunk is found below.
    Scanner().GetFirmware().FailChunk(1);
    EXPECT_FALSE(engine.SendFirmware(chunk.data(), 16, 0x1A2000));
    // A null buffer with zero length and offset ends the download.
    ASSERT_TRUE(engine.SendFirmware(nullptr, 0, 0));
    EXPECT_EQ(LastCdb(), (Bytes{0x3B, 0x05, 0, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_EQ(Scanner().GetFirmware().Chunks().size(), 1u);
    EXPECT_EQ(Scanner().GetFirmware().Chunks()[0].offset, 0x1A0000u);
    EXPECT_EQ(Scanner().GetFirmware().Chunks()[0].data, chunk);
    EXPECT_EQ(Scanner().GetFirmware().EndCommands(), 1u);
    // The new firmware starts with a reset the host is told of.
    EXPECT_FALSE(engine.TestUnitReady());
    EXPECT_EQ(LastError(), 27);
}

} // namespace
} // namespace lld_device_simtests
