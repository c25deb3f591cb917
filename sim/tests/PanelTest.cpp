// The panel: key events with the panel state, the timed key level of 01C2, indicator and LED,
// the LCD, the feed-status buttons.
#include "SimHost.h"

#include "platform/kernel32/clock.h"

namespace sim_tests {
namespace {

class PanelTest : public SimTest {};

TEST_F(PanelTest, KeyEventsComeTenToARecordWithThePanelState) {
    Attach(0x01B3);
    sim::Panel& panel = Scanner().GetPanel();
    panel.SetPanelState(0x85); // function 5, bit 7 set
    for (int i = 0; i < 12; ++i) {
        panel.QueueKeyEvent(sim::KeyData(1, static_cast<BYTE>(i % 4)));
    }
    // The 2-byte read (duplex LED) shows the state and the header without taking events.
    const Answer led = Host().Command(Cdb10(0xE0, 0xB2, 2), {}, 2);
    EXPECT_EQ(led.data, (Bytes{0x85, 0x8A}));

    const Answer first = Host().Command(Cdb10(0xE0, 0xB2, 12), {}, 12);
    ASSERT_EQ(first.data.size(), 12u);
    EXPECT_EQ(first.data[0], 0x85);
    EXPECT_EQ(first.data[1], 0x8A); // 10 events, more remain
    EXPECT_EQ(first.data[2], 0x40);
    EXPECT_EQ(first.data[3], 0x50);
    const Answer second = Host().Command(Cdb10(0xE0, 0xB2, 12), {}, 12);
    EXPECT_EQ(second.data[1], 0x02);
    EXPECT_EQ(second.data[2], 0x60);
    EXPECT_EQ(second.data[3], 0x70);
    EXPECT_EQ(Host().Command(Cdb10(0xE0, 0xB2, 12), {}, 12).data[1], 0x00);
}

TEST_F(PanelTest, TheIndicatorSetsTheFunctionNumberAndKeepsTheLed) {
    Attach(0x01B3);
    sim::Panel& panel = Scanner().GetPanel();
    EXPECT_TRUE(panel.DuplexLedOn());
    // With the LED on the host sends bit 7 and the function number.
    EXPECT_EQ(Host().Command(Cdb10(0xE1, 0xB6, 2), {0x83, 0x00}).status, 0x00);
    EXPECT_EQ(panel.FunctionNumber(), 3);
    EXPECT_TRUE(panel.DuplexLedOn());
    EXPECT_EQ(Host().Command(Cdb10(0xE1, 0xB6, 2), {0x09, 0x00}).status, 0x00);
    EXPECT_FALSE(panel.DuplexLedOn());
    EXPECT_EQ(panel.IndicatorWrites(), (std::vector<BYTE>{0x83, 0x09}));

    // Colours (background first) and the image.
    EXPECT_EQ(Host().Command(Cdb10(0xE1, 0xB4, 4), {0xFF, 0xFF, 0x00, 0x1F}).status, 0x00);
    EXPECT_EQ(panel.Colors(), std::make_pair(WORD{0xFFFF}, WORD{0x001F}));
    const Bytes image(2560, 0x5A);
    EXPECT_EQ(Host().Command({0xE1, 0, 0xB5, 0, 0, 0, 0, 0x0A, 0, 0}, image).status, 0x00);
    EXPECT_EQ(panel.LcdImage(), image);
    EXPECT_EQ(Host().Command(Cdb10(0xE1, 0xB5, 2559), Bytes(2559, 0)).status, 0x02);

    // The feed-status buttons.
    panel.SetFeedButtons(false, true);
    EXPECT_EQ(Host().Command(Cdb10(0xE0, 0xAE, 4), {}, 4).data, (Bytes{0, 0, 0x02, 0}));
}

TEST_F(PanelTest, ProductsWithoutTheIndicatorRefuseIt) {
    Attach(0x01A9);
    EXPECT_EQ(Host().Command(Cdb10(0xE1, 0xB6, 2), {0x03, 0x00}).status, 0x02);
    EXPECT_EQ(SenseText(), "5/24/00");
    // 01A9 answers the key read with header and one key-data byte.
    Scanner().GetPanel().QueueKeyEvent(0x50);
    EXPECT_EQ(Host().Command(Cdb10(0xE0, 0xB2, 2), {}, 2).data, (Bytes{0x01, 0x50}));
    EXPECT_EQ(Host().Command(Cdb10(0xE0, 0xB2, 2), {}, 2).data, (Bytes{0x00, 0x00}));
    EXPECT_EQ(Host().Command(Cdb10(0xE0, 0xB2, 12), {}, 12).status, 0x02);
}

TEST_F(PanelTest, TheKeyOf01C2IsALevelOverTime) {
    Attach(0x01C2);
    const Bytes read = Cdb10(0xE0, 0x32, 6);
    EXPECT_EQ(Host().Command(read, {}, 6).data[1], 0x00);
    Scanner().GetPanel().PressKey(2500);
    EXPECT_EQ(Host().Command(read, {}, 6).data[1], 0x01);
    ASSERT_TRUE(platform::AdvanceClock(2400));
    EXPECT_EQ(Host().Command(read, {}, 6).data[1], 0x01);
    ASSERT_TRUE(platform::AdvanceClock(200));
    EXPECT_EQ(Host().Command(read, {}, 6).data[1], 0x00);
    // The group A key-event read does not exist here.
    EXPECT_EQ(Host().Command(Cdb10(0xE0, 0xB2, 12), {}, 12).status, 0x02);
}

} // namespace
} // namespace sim_tests
