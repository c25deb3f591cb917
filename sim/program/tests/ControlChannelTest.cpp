// The simulator program's control channel on a scanner of this process.
#include <gtest/gtest.h>

#include <string>

#include "sim/device/SimulatedScanner.h"
#include "sim/program/ControlChannel.h"

namespace {

// Sends command lines to ControlChannel::Handle as standard input would deliver them, compares the
// exact answer, and then looks into the scanner for the effect. Each test builds its own scanner
// and channel, so nothing carries over between tests. Within a test the state builds up from line
// to line, so the order of the cases matters.
struct Case {
    const char* line;
    const char* answer;
};

// Runs the cases in order on the one channel. EXPECT_EQ lets the later cases run after a mismatch,
// and the streamed line tells which command failed.
void ExpectAnswers(scannersim::ControlChannel& channel, std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(channel.Handle(c.line), c.answer) << c.line;
    }
}

TEST(ControlChannelTest, CommandsSetTheDeviceAndQueriesReportIt) {
    sim::SimulatedScanner scanner(0x01B3);
    scannersim::ControlChannel channel(scanner);
    ExpectAnswers(channel,
                  {
                      {"key 50 90", "ok"},
                      {"panel 85", "ok"},
                      {"feed-buttons 1 0", "ok"},
                      {"sheets 3", "ok"},
                      {"cover 1", "ok"},
                      {"indicator", "indicator none"},
                      {"colors", "colors none"},
                      {"image", "image none"},
                      {"asleep", "asleep 0"},
                      {"timers", "timers 15 240"},
                      {"timers 1", "error unknown command timers"},
                      {"count TEST UNIT READY", "count 0"},
                      {"key 100", "error bad key data"},
                      {"key", "error unknown command key"},
                      {"panel zz", "error bad number zz"},
                      {"sheets 65", "error unknown command sheets"}, // more than the channel loads at once
                      {"panel 1 2", "error unknown command panel"},
                      {"", "error unknown command "},
                      {"lamp", "error unknown command lamp"},
                  });
    // Both events come from "key 50 90"; the refused "key 100" and bare "key" must add none.
    EXPECT_EQ(scanner.GetPanel().QueuedKeyEvents(), 2u);
    // The number is read as hexadecimal, so "panel 85" gives 0x85. The refused "panel zz" and
    // "panel 1 2" came later and must have left it alone.
    EXPECT_EQ(scanner.GetPanel().PanelState(), 0x85);
    EXPECT_EQ(scanner.GetPanel().FeedButtons(), 0x01);
    EXPECT_TRUE(scanner.Sense().CoverOpen());
}

TEST(ControlChannelTest, LoadsGeneratedSheetsRefillsAndCounts) {
    sim::SimulatedScanner scanner(0x01B3);
    scannersim::ControlChannel channel(scanner);
    // The counts add up over the loads: 3, then 3 + 2 = 5, then 7, as refill repeats only the last
    // load of two and not all five sheets. The refused loads after it must leave the count at 7.
    ExpectAnswers(channel, {
                               {"refill", "error nothing loaded yet"},
                               {"count", "count 0"},
                               {"load 3 duplex 13200", "ok"},
                               {"count", "count 3"},
                               {"load 2 simplex", "ok"},
                               {"count", "count 5"},
                               {"refill", "ok"}, // the last load: two simplex sheets
                               {"count", "count 7"},
                               {"load 0 duplex", "error bad sheet count 0"},
                               {"load 10001 duplex", "error bad sheet count 10001"},
                               {"load x duplex", "error bad sheet count x"},
                               {"load 2 both", "error load takes simplex or duplex, not both"},
                               {"load 2 duplex -1", "error bad page length -1"},
                               {"load 2 duplex 120001", "error bad page length 120001"},
                               {"load 2 duplex 100 7", "error load takes <n> simplex|duplex [<length>]"},
                               {"refill now", "error refill takes nothing"},
                               {"count", "count 7"},
                               {"drawn", "ok"}, // no window set: nothing to draw ahead
                               {"drawn now", "error drawn takes nothing"},
                           });
    // In the order loaded, each load numbered from 1.
    const struct {
        unsigned number;
        bool duplex;
        DWORD pageLength;
    } expected[] = {{1, true, 13200}, {2, true, 13200}, {3, true, 13200}, {1, false, 0},
                    {2, false, 0},    {1, false, 0},    {2, false, 0}};
    // Take hands out the sheets from the front, so the rows follow the loads: three duplex sheets
    // of length 13200, two simplex ones from the second load, and two more from the refill. A load
    // without a length gives 0.
    for (const auto& e : expected) {
        const std::optional<sim::Sheet> sheet = scanner.GetHopper().Take();
        // An ASSERT, since the lines below dereference the sheet and must not run on an empty
        // optional.
        ASSERT_TRUE(sheet.has_value());
        EXPECT_EQ(sheet->number, e.number);
        EXPECT_EQ(sheet->duplex, e.duplex);
        EXPECT_EQ(sheet->pageLength, e.pageLength);
    }
}

} // namespace

namespace {

TEST(ControlChannelTest, PressesSensorsAndFaultsFromAnotherProcess) {
    sim::SimulatedScanner scanner(0x01B3);
    scannersim::ControlChannel channel(scanner);
    sim::Panel& panel = scanner.GetPanel();
    // A short press is the key down and up; the mode and function are the panel's when read.
    EXPECT_EQ(channel.Handle("press duplex F3"), "ok");
    // Duplex shows as the high bit and F3 as the low digit, which gives 0x83.
    EXPECT_EQ(panel.PanelState(), 0x83);
    // Taking the record also removes the first press from the queue, so the count of 1 further
    // down is the second press alone. The record starts with the panel state at the press.
    EXPECT_EQ(panel.TakeKeyRecord(), (sim::Bytes{0x83, 0x02, 0x40, 0x40, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(channel.Handle("press simplex long"), "ok"); // the function shown stays
    // Only the high bit falls, from 0x83 to 0x03: the line named simplex but no function, so the 3
    // remains.
    EXPECT_EQ(panel.PanelState(), 0x03);
    EXPECT_EQ(panel.QueuedKeyEvents(), 1u);

    // The accepted commands come first and the malformed ones after them, so the checks that
    // follow also show that a refused line does not undo an earlier setting, such as "sensor cover
    // 2" after "sensor cover 1".
    ExpectAnswers(channel,
                  {
                      {"sensor cover 1", "ok"},
                      {"sensor imprinter-door 1", "ok"},
                      {"fault jam 3", "ok"},
                      {"fault double-feed 5", "ok"},
                      {"fault status 12345678", "ok"},
                      {"fault becoming-ready 100000", "ok"},
                      {"press", "error press takes simplex|duplex [long] [F<n>]"},
                      {"press duplex F10", "error bad function F10"},
                      {"press duplex F0", "error bad function F0"},
                      {"press simplex long long", "error press takes simplex|duplex [long] [F<n>], not long"},
                      {"sensor lid 1", "error unknown sensor lid"},
                      {"sensor cover 2", "error sensor takes cover|imprinter-door <0|1>"},
                      {"fault jam 0", "error bad sheet number 0"},
                      {"fault melt 1", "error unknown fault melt"},
                      {"fault status xyz", "error bad status word xyz"},
                      {"fault becoming-ready 600001", "error bad time 600001"},
                  });
    EXPECT_TRUE(scanner.Sense().CoverOpen());
    EXPECT_TRUE(scanner.Sense().ImprinterDoorOpen());
    // The status word is read as hexadecimal digits, like the panel state.
    EXPECT_EQ(scanner.GetFaults().StatusWord(), std::optional<DWORD>(0x12345678));
    // Takes the fault of sheet 3 only. The one set for sheet 5 stays in place, so that its absence
    // after "fault clear" is the work of that command and not of an earlier take.
    EXPECT_EQ(scanner.GetFaults().TakeSheetFault(3), std::optional<sim::SheetFault>(sim::SheetFault::Jam));
    EXPECT_TRUE(scanner.Sense().IsBecomingReady());
    // A time of 0 ends the state at once; the 100000 set above would otherwise still be running.
    EXPECT_EQ(channel.Handle("fault becoming-ready 0"), "ok");
    EXPECT_FALSE(scanner.Sense().IsBecomingReady());
    EXPECT_EQ(channel.Handle("fault clear"), "ok");
    EXPECT_FALSE(scanner.GetFaults().TakeSheetFault(5).has_value());
    EXPECT_FALSE(scanner.GetFaults().StatusWord().has_value());

    // Without a function display the key cannot say which feed mode it means.
    sim::SimulatedScanner fourButtons(0x01C7);
    scannersim::ControlChannel other(fourButtons);
    // The line itself is well formed; the refusal depends on the product the scanner was made
    // with, as the 01B3 scanner above accepts presses.
    EXPECT_EQ(other.Handle("press simplex"), "error press needs a panel with a function display");
}

} // namespace
