// The panel commands by product: the emulated key's short and long presses, the group A events
// and their drain, the indicator, colours clamped into RGB565, and the panel's records.
#include <cstring>
#include <functional>

#include "CommandFixture.h"
#include "platform/kernel32/clock.h"

namespace lld_device_tests {
namespace {

// Runs the engine's panel commands against scripted device answers and checks what they return,
// the bytes they send and the lines they log. A test queues answers in the order the engine will
// read them, makes the call, then compares the record. The helpers build the twelve-byte event and
// status answers and play one key poll. The record belongs to the link, so a case that indexes it
// from zero needs it cleared first.
class PanelCommandTest : public CommandTest {
protected:
    // Byte 0 and the bytes after the key stay zero; Event(0, 0) is the empty event that ends a
    // drain.
    Bytes Event(BYTE header, BYTE key) {
        Bytes event(12, 0);
        event[1] = header;
        event[2] = key;
        return event;
    }
    Bytes Status(DWORD value) {
        return {0, 0, 0, 0, BYTE(value >> 24), BYTE(value >> 16), BYTE(value >> 8), BYTE(value), 0, 0, 0, 0};
    }
    // One 01C2 poll with the key up or down; the reported header and key data.
    std::pair<BYTE, BYTE> Poll(bool down) {
        // Byte 1 carries the key level; the engine makes events of it by remembering earlier
        // polls, so the order of Poll calls matters.
        AnswerData({0, BYTE(down ? 1 : 0), 0, 0, 0, 0});
        KeyEvent event{};
        EXPECT_TRUE(engine.GetKeyEvent(&event));
        return {event.Header.byRemainAndNumEvents, event.Data.byKeyData[0]};
    }
};

TEST_F(PanelCommandTest, EmulatedKeyTellsShortAndLongPresses) {
    UseProduct(0x01C2);
    // At the fixture's 1000-fold speed the real time between polls would count as holding; at
    // normal speed AdvanceClock sets the hold.
    ASSERT_TRUE(platform::SetClockSpeed(1));
    using Event = std::pair<BYTE, BYTE>;
    const Event none{0, 0};
    // A 500 ms hold gives one event on release, 2500 ms gives two on successive polls, and 5000 ms
    // gives none.
    const struct {
        const char* name;
        ULONGLONG heldMs;
        Event afterRelease;
        Event next;
    } cases[] = {
        {"short press", 500, {0x01, 0x70}, none},
        {"long press", 2500, {0x81, 0xB4}, {0x01, 0x70}},
        {"held too long", 5000, none, none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Poll(true), Event(0x01, 0x34)) << c.name;
        EXPECT_EQ(Poll(true), none) << c.name;
        ASSERT_TRUE(platform::AdvanceClock(c.heldMs));
        EXPECT_EQ(Poll(false), c.afterRelease) << c.name;
        EXPECT_EQ(Poll(false), c.next) << c.name;
        // Nothing may be left to report, since the same engine serves the next case.
        EXPECT_EQ(Poll(false), none) << c.name;
    }
    EXPECT_EQ(SentCdbs()[0], (Bytes{0xE0, 0, 0x32, 0, 0, 0, 0, 0, 6, 0}));
}

TEST_F(PanelCommandTest, EmulatedKeyIgnoresAFailedPoll) {
    UseProduct(0x01C2);
    EXPECT_EQ(Poll(true), (std::pair<BYTE, BYTE>(0x01, 0x34)));
    // If a failed read counted as key up, the next poll with the key down would report a second
    // press.
    AnswerFailedRead({}, SenseBytes(0x02, 0x04, 0x01));
    KeyEvent event{};
    EXPECT_FALSE(engine.GetKeyEvent(&event));
    // The press is still in progress: the key still down reports nothing.
    EXPECT_EQ(Poll(true), (std::pair<BYTE, BYTE>(0, 0)));
}

TEST_F(PanelCommandTest, ShortKeyEventsFillBytesOneAndTwo) {
    for (DWORD product : {0x01C7u, 0x01A9u}) {
        UseProduct(product);
        AnswerData({0x01, 0x34});
        KeyEvent event{};
        // A stale value, to show that the command clears the byte its two-byte answer does not
        // supply.
        event.byPanelState = 0x55;
        EXPECT_TRUE(engine.GetKeyEvent(&event));
        EXPECT_EQ(event.byPanelState, 0);
        EXPECT_EQ(event.Header.byRemainAndNumEvents, 0x01);
        EXPECT_EQ(event.Data.byKeyData[0], 0x34);
        EXPECT_EQ(SentCdbs()[0], (Bytes{0xE0, 0, 0xB2, 0, 0, 0, 0, 0, 2, 0}));
        EXPECT_TRUE(DataLogHas(u"Header.byRemainAndNumEvents = 0x01\nData.byKeyData = 0x34\n"));
    }
}

TEST_F(PanelCommandTest, GroupAReadsEventsOnlyInTheReadyStates) {
    // Ready: one read that is the result.
    AnswerData(Status(0x10000000));
    AnswerData(Event(0x81, 0x34));
    KeyEvent event{};
    EXPECT_TRUE(engine.GetKeyEvent(&event));
    EXPECT_EQ(event.Header.byRemainAndNumEvents, 0x81);
    EXPECT_EQ(SentCdbs()[1], (Bytes{0xE0, 0, 0xB2, 0, 0, 0, 0, 0, 0x0C, 0}));

    // Any other state: the queue is drained and nothing is reported.
    link->ClearRecord();
    AnswerData(Status(0x16000000));
    AnswerData(Event(0x81, 0x34));
    AnswerData(Event(0x01, 0x70));
    AnswerData(Event(0x00, 0x00));
    EXPECT_TRUE(engine.GetKeyEvent(&event));
    // One status read and three event reads: the event with header 0 ends the drain. The variable
    // still held 0x81 from the first part, so the comparison below shows that it is cleared.
    EXPECT_EQ(SentCdbs().size(), 4u);
    const KeyEvent zero{};
    EXPECT_EQ(std::memcmp(&event, &zero, sizeof(event)), 0);

    // A failed status read fails the command without further traffic.
    link->ClearRecord();
    AnswerFailedRead({}, SenseBytes(0x02, 0x04, 0x01));
    EXPECT_FALSE(engine.GetKeyEvent(&event));
    EXPECT_EQ(SentCdbs().size(), 2u); // the status read and its REQUEST SENSE
}

TEST_F(PanelCommandTest, GroupADrainEndsWhenTheDeviceNeverRunsDry) {
    AnswerData(Status(0x16000000));
    // Every read brings one more event; the status read takes the transfer's first 16 bytes,
    // whose last one (event byte 3) is zero: good status.
    link->RepeatIn(DataTransfer(Event(0x01, 0x34)));
    KeyEvent event{};
    EXPECT_TRUE(engine.GetKeyEvent(&event));
    // One status read and 256 event reads: the drain is bounded, so a device that keeps supplying
    // events cannot hold the caller in it.
    EXPECT_EQ(SentCdbs().size(), 257u);
    EXPECT_EQ(event.Header.byRemainAndNumEvents, 0);
}

TEST_F(PanelCommandTest, IndicatorKeepsTheDuplexStateAndTheTimeout) {
    // Bit 7 has opposite senses in the two directions: 0x00 read means duplex on and goes out as
    // 0x80, and 0x80 read goes out as 0. So function 3 with duplex on gives 0x83, and 0x1F with
    // duplex off gives 0x0F, without its bit 4.
    const struct {
        const char* name;
        BYTE duplexByte;
        BYTE function;
        Bytes expected;
    } cases[] = {
        {"duplex on", 0x00, 3, {0x83, 0x00}},
        {"duplex off", 0x80, 0x1F, {0x0F, 0x00}},
    };
    device.SetTimeout(1234);
    for (const auto& c : cases) {
        link->ClearRecord();
        AnswerData({c.duplexByte, 0x05});
        AnswerGood();
        EXPECT_TRUE(engine.SetIndicator(c.function)) << c.name;
        EXPECT_EQ(SentCdbs(), (std::vector<Bytes>{{0xE0, 0, 0xB2, 0, 0, 0, 0, 0, 2, 0},
                                                  {0xE1, 0, 0xB6, 0, 0, 0, 0, 0, 2, 0}}))
            << c.name;
        EXPECT_EQ(SentData()[0], c.expected) << c.name;
        EXPECT_EQ(device.GetTimeout(), 1234u) << c.name;
    }
    // The second answer byte lands in the header here; in the two-byte key read of 01C7 and 01A9
    // the first does.
    EXPECT_TRUE(DataLogHas(u"Header.byRemainAndNumEvents = 0x05\n"));

    // Without the duplex state nothing is set.
    link->ClearRecord();
    AnswerFailedRead({}, SenseBytes(0x02, 0x04, 0x01));
    EXPECT_FALSE(engine.SetIndicator(1));
    EXPECT_TRUE(SentData().empty());
    EXPECT_EQ(device.GetTimeout(), 1234u);
}

TEST_F(PanelCommandTest, ProductsWithoutAnIndicatorSendNothing) {
    for (DWORD product : {0x01C2u, 0x01C7u, 0x01A9u}) {
        UseProduct(product);
        bool on = true;
        EXPECT_TRUE(engine.GetDuplexLED(&on));
        EXPECT_FALSE(on);
        EXPECT_FALSE(engine.SetIndicator(3));
        EXPECT_TRUE(link->Trace().empty());
    }
}

TEST_F(PanelCommandTest, ColorsAreClampedIntoRgb565) {
    // Red and blue are limited to 31, green to 63, then packed as red << 11 | green << 5 | blue:
    // 32, 64, 32 gives 0xFFFF and 1, 1, 1 gives 0x0821. The background word goes out first, high
    // byte first, though SetColor takes the text colour first.
    const struct {
        BYTE text[3];
        BYTE back[3];
        Bytes expected;
    } cases[] = {
        {{0, 0, 255}, {255, 255, 255}, {0xFF, 0xFF, 0x00, 0x1F}},
        {{31, 0, 0}, {0, 63, 0}, {0x07, 0xE0, 0xF8, 0x00}},
        {{32, 64, 32}, {1, 1, 1}, {0x08, 0x21, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        link->ClearRecord();
        AnswerGood();
        EXPECT_TRUE(engine.SetColor(c.text[0], c.text[1], c.text[2], c.back[0], c.back[1], c.back[2]));
        EXPECT_EQ(SentCdbs()[0], (Bytes{0xE1, 0, 0xB4, 0, 0, 0, 0, 0, 4, 0}));
        EXPECT_EQ(SentData()[0], c.expected);
    }
    EXPECT_TRUE(DataLogHas(u"wBackGround = 0xFFFF\nwText = 0x001F\n"));
}

TEST_F(PanelCommandTest, PanelWritesSendTheirRecords) {
    const Bytes image(PANEL_IMAGE_LENGTH, 0x3C);
    FeedStatus feed{};
    // Wake and sleep differ in bit 7 of the first data byte. The image's CDB carries its length,
    // 0x0A00 or 2560 bytes, in bytes 7 and 8. The type of &feed selects the GetKeyEvent overload
    // for the feed status.
    const struct {
        const char* name;
        std::function<bool(CEngineInterface&)> call;
        bool read;
        Bytes expectedCdb;
        Bytes expectedData;
    } cases[] = {
        {"wake",
         [](auto& e) { return e.Wakup_Sleep(true); },
         false,
         {0xE1, 0, 0x45, 0, 0, 0, 0, 0, 2, 0},
         {0x05, 0}},
        {"sleep",
         [](auto& e) { return e.Wakup_Sleep(false); },
         false,
         {0xE1, 0, 0x45, 0, 0, 0, 0, 0, 2, 0},
         {0x85, 0}},
        {"panel image",
         [&](auto& e) { return e.SetLCDImage(image.data()); },
         false,
         {0xE1, 0, 0xB5, 0, 0, 0, 0, 0x0A, 0, 0},
         image},
        {"feed status",
         [&](auto& e) { return e.GetKeyEvent(&feed); },
         true,
         {0xE0, 0, 0xAE, 0, 0, 0, 0, 0, 4, 0},
         {}},
    };
    for (const auto& c : cases) {
        link->ClearRecord();
        if (c.read) {
            AnswerData({0, FEED_STATUS_MULTIFEED, FEED_STATUS_DFD_STOP, 0});
        } else {
            AnswerGood();
        }
        EXPECT_TRUE(c.call(engine)) << c.name;
        EXPECT_EQ(SentCdbs()[0], c.expectedCdb) << c.name;
        EXPECT_EQ(SentData().empty() ? Bytes{} : SentData()[0], c.expectedData) << c.name;
    }
    EXPECT_EQ(feed.byFeedDetect, FEED_STATUS_MULTIFEED);
    EXPECT_EQ(feed.byFeedButtons, FEED_STATUS_DFD_STOP);
    EXPECT_TRUE(Logged(kEngineFeature, u"SetLCDImage Params: "));
}

} // namespace
} // namespace lld_device_tests
