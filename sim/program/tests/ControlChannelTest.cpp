// The simulator program's control channel on a scanner of this process.
#include <gtest/gtest.h>

#include <string>

#include "sim/SimulatedScanner.h"
#include "sim/program/ControlChannel.h"

namespace {

struct Case {
    const char* line;
    const char* answer;
};

void ExpectAnswers(scannersim::ControlChannel& channel, std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(channel.Handle(c.line), c.answer) << c.line;
    }
}

TEST(ControlChannelTest, CommandsSetTheDeviceAndQueriesReportIt) {
    sim::SimulatedScanner scanner(0x01B3);
    scannersim::ControlChannel channel(scanner);
    ExpectAnswers(channel, {
        {"key 50 90", "ok"},
        {"panel 85", "ok"},
        {"feed-buttons 1 0", "ok"},
        {"sheets 3", "ok"},
        {"cover 1", "ok"},
        {"indicator", "indicator none"},
        {"colors", "colors none"},
        {"image", "image none"},
        {"asleep", "asleep 0"},
        {"count TEST UNIT READY", "count 0"},
        {"key 100", "error bad key data"},
        {"key", "error unknown command key"},
        {"panel zz", "error bad number zz"},
        {"sheets 65", "error unknown command sheets"}, // more than the channel loads at once
        {"panel 1 2", "error unknown command panel"},
        {"", "error unknown command "},
        {"lamp", "error unknown command lamp"},
    });
    EXPECT_EQ(scanner.GetPanel().QueuedKeyEvents(), 2u);
    EXPECT_EQ(scanner.GetPanel().PanelState(), 0x85);
    EXPECT_EQ(scanner.GetPanel().FeedButtons(), 0x01);
    EXPECT_TRUE(scanner.Sense().CoverOpen());
}

TEST(ControlChannelTest, LoadsGeneratedSheetsRefillsAndCounts) {
    sim::SimulatedScanner scanner(0x01B3);
    scannersim::ControlChannel channel(scanner);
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
    });
    // In the order loaded, each load numbered from 1.
    const struct {
        unsigned number;
        bool duplex;
        DWORD pageLength;
    } expected[] = {{1, true, 13200}, {2, true, 13200}, {3, true, 13200}, {1, false, 0},
                    {2, false, 0},    {1, false, 0},    {2, false, 0}};
    for (const auto& e : expected) {
        const std::optional<sim::Sheet> sheet = scanner.GetHopper().Take();
        ASSERT_TRUE(sheet.has_value());
        EXPECT_EQ(sheet->number, e.number);
        EXPECT_EQ(sheet->duplex, e.duplex);
        EXPECT_EQ(sheet->pageLength, e.pageLength);
    }
}

} // namespace
