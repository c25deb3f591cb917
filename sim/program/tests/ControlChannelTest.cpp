// The simulator program's control channel on a scanner of this process.
#include <gtest/gtest.h>

#include <string>

#include "sim/SimulatedScanner.h"
#include "sim/program/ControlChannel.h"

namespace {

TEST(ControlChannelTest, CommandsSetTheDeviceAndQueriesReportIt) {
    sim::SimulatedScanner scanner(0x01B3);
    scannersim::ControlChannel channel(scanner);
    struct Case {
        const char* line;
        const char* answer;
    };
    const Case cases[] = {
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
    };
    for (const Case& c : cases) {
        EXPECT_EQ(channel.Handle(c.line), c.answer) << c.line;
    }
    EXPECT_EQ(scanner.GetPanel().QueuedKeyEvents(), 2u);
    EXPECT_EQ(scanner.GetPanel().PanelState(), 0x85);
    EXPECT_EQ(scanner.GetPanel().FeedButtons(), 0x01);
    EXPECT_TRUE(scanner.Sense().CoverOpen());
}

} // namespace
