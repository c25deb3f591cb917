// The scan commands: set window and the descriptor it sends, image reads with short transfers and
// their 24-bit count, the gamma block, the imprinter, the barcode record, and the commands that
// send their block alone.
#include <algorithm>
#include <cstring>
#include <functional>

#include "CommandFixture.h"

namespace lld_device_tests {
namespace {

// SetWindow picks its block length by the SupportInfo kept for the process, which an earlier test
// may have left behind. Tests that depend on the length therefore call SetSupportInfo first.
class ScanCommandTest : public CommandTest {
protected:
    // Sets the process-wide SupportInfo through the command, as the driver does.
    void SetSupportInfo(BYTE bysRGB) {
        Bytes answer(32, 0);
        answer[30] = bysRGB;
        AnswerData(answer);
        SupportInfo info{};
        // ASSERT_TRUE returns from this helper alone, not from the test that called it. The
        // records are cleared afterwards so that index 0 in a test is its own command and not this
        // setup read.
        ASSERT_TRUE(engine.ReadSupportInfo(&info));
        link->ClearRecord();
        log.Log().Clear();
    }

    // The multi-byte fields hold bytes that differ, so a missed or doubled swap is visible. Each
    // call returns a new record, which lets a test build its expected value after SetWindow has
    // worked on the first one.
    static WindowData SampleWindow() {
        WindowData window{};
        window.Header.byReserved_0x00[0] = 0xAA; // the caller should have cleared it
        window.Descriptor.byWindowIdentifier = WINDOW_ID_BACK;
        window.Descriptor.wXRes = 300;
        window.Descriptor.dwWidth = 0x01020304;
        window.Descriptor.wHalfTonePattern = 0x0102;
        window.Descriptor.wBlankPageThreshold = 0x0A0B;
        window.Descriptor.dwLongDocumentLength = 0x11223344;
        return window;
    }
};

TEST_F(ScanCommandTest, SetWindowSendsTheLengthTheDeviceTakes) {
    // The CDB length is the 8-byte header plus the descriptor: 8 + 84 = 92 (0x5C) with sRGB, 8 +
    // 66 = 74 (0x4A) without. The block length in the header counts the descriptor alone.
    const struct {
        const char* name;
        BYTE bysRGB;
        BYTE expectedCdbLength;
        WORD expectedBlockLength;
    } cases[] = {
        {"sRGB device", SUPPORT_SRGB, 0x5C, 84},
        {"device without sRGB", 0x00, 0x4A, 66},
    };
    for (const auto& c : cases) {
        SetSupportInfo(c.bysRGB);
        WindowData window = SampleWindow();
        AnswerGood();
        EXPECT_TRUE(engine.SetWindow(&window)) << c.name;
        EXPECT_EQ(SentCdbs()[0], (Bytes{0x24, 0, 0, 0, 0, 0, 0, 0, c.expectedCdbLength, 0})) << c.name;
        const Bytes data = SentData()[0];
        ASSERT_EQ(data.size(), c.expectedCdbLength) << c.name;
        EXPECT_EQ(Bytes(data.begin(), data.begin() + 8),
                  (Bytes{0, 0, 0, 0, 0, 0, 0, BYTE(c.expectedBlockLength)}))
            << c.name;
        // The descriptor travels big-endian.
        EXPECT_EQ(Bytes(data.begin() + 8 + 2, data.begin() + 8 + 4), (Bytes{0x01, 0x2C})) << c.name;
        EXPECT_EQ(Bytes(data.begin() + 8 + 14, data.begin() + 8 + 18), (Bytes{1, 2, 3, 4})) << c.name;
        EXPECT_EQ(Bytes(data.begin() + 8 + 27, data.begin() + 8 + 29), (Bytes{1, 2})) << c.name;
        // The fields at descriptor offsets 70 and 80 lie past the 66 bytes of the short form, so
        // they are sent only in the long one.
        if (c.bysRGB != 0) {
            EXPECT_EQ(Bytes(data.begin() + 8 + 70, data.begin() + 8 + 72), (Bytes{0x0A, 0x0B})) << c.name;
            EXPECT_EQ(Bytes(data.begin() + 8 + 80, data.end()), (Bytes{0x11, 0x22, 0x33, 0x44})) << c.name;
        }
        // The caller's record is back in host order, with the length the device took.
        WindowData expected = SampleWindow();
        // These two header fields are the only lasting changes to the caller's record. As the
        // whole record is compared, descriptor fields the short form leaves out must come back
        // unchanged too.
        expected.Header.byReserved_0x00[0] = 0;
        expected.Header.wBlockLengthInBytes = c.expectedBlockLength;
        EXPECT_EQ(AsBytes(&window, sizeof(window)), AsBytes(&expected, sizeof(expected))) << c.name;
        link->ClearRecord();
    }
}

TEST_F(ScanCommandTest, SetWindowDumpsTheDescriptorAsPassedAndRestoresAfterAFailure) {
    SetSupportInfo(SUPPORT_SRGB);
    WindowData window = SampleWindow();
    AnswerCheck(SenseBytes(0x05, 0x24, 0x00));
    EXPECT_FALSE(engine.SetWindow(&window));
    // The words must be back in host order on the failure path as well; if they stayed as sent,
    // wXRes would read 0x2C01 instead of 0x012C.
    EXPECT_EQ(+window.Descriptor.dwWidth, 0x01020304u);
    EXPECT_EQ(+window.Descriptor.wXRes, 300);
    EXPECT_TRUE(DataLogHas(u"Header.byReserved_0x00: "));
    // A block length of 0 and wXRes as 0x012C show that the dump is taken before the engine fills
    // in the length and swaps the words.
    EXPECT_TRUE(
        DataLogHas(u"Header.wBlockLengthInBytes = 0\nbyWindowIdentifier = 0x80\nbyReserved_0x01 = 0x00\n"
                   u"wXRes = 0x012C\n"));
    EXPECT_TRUE(DataLogHas(u"dwWidth = 0x01020304\n"));
    EXPECT_TRUE(DataLogHas(u"byBlueChoroma = 0x00\n"));
    EXPECT_FALSE(DataLogHas(u"wBlankPageThreshold"));
    EXPECT_TRUE(Logged(kEngineFeature, u"SetWindow Exit. [FALSE]"));
}

TEST_F(ScanCommandTest, EmptySetWindowHasNoDataPhase) {
    AnswerGood();
    // A null window is accepted: the length becomes 0 and the data step is skipped, leaving the
    // command and the closing 16-byte read.
    EXPECT_TRUE(engine.SetWindow(nullptr));
    EXPECT_EQ(SentCdbs()[0], (Bytes{0x24, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(link->Trace(), (Trace{"out 24", "in 16"}));
}

// One image read: what the device answers and what the caller learns.
struct ImageReadCase {
    const char* name;
    DWORD toRead;
    BYTE senseByte; // 0: the read succeeds
    // Bytes reported missing. A short read yields toRead minus this, so 65536 with 1000 missing
    // gives 64536. It may equal toRead, which is a successful read of 0 bytes.
    DWORD residue;
    bool expected;
    DWORD expectedRead;
    bool expectedEom;
    bool expectedIli;
};

TEST_F(ScanCommandTest, ImageReadAcceptsAShortTransfer) {
    const ImageReadCase cases[] = {
        {"whole read", 4096, 0, 0, true, 4096, false, false},
        {"end of medium", 65536, 0x40, 1000, true, 64536, true, false},
        {"incorrect length", 65536, 0x20, 36, true, 65500, false, true},
        {"both", 100, 0x60, 100, true, 0, true, true},
        {"a real error", 4096, 0x03, 0, false, 0, false, false},
        // More missing than was asked for is a broken answer, not four billion bytes read.
        {"residue beyond the request", 100, 0x40, 101, false, 0, false, false},
    };
    for (const auto& c : cases) {
        if (c.senseByte == 0) {
            AnswerData(Bytes(c.toRead, 0x5A));
        } else {
            // The min keeps the unsigned subtraction from wrapping: 100 - 101 would ask for about
            // four billion bytes.
            AnswerFailedRead(Bytes(c.toRead - std::min(c.residue, c.toRead), 0x5A),
                             SenseBytes(c.senseByte, 0x3B, 0x00, c.residue));
        }
        Bytes buffer(c.toRead);
        // The outputs start at values that are wrong for a failure, so the failing cases prove
        // that ReadImageData resets all three.
        bool eom = true;
        bool ili = true;
        DWORD read = 12345;
        EXPECT_EQ(engine.ReadImageData(c.toRead, buffer.data(), false, &eom, &read, &ili, 2, false),
                  c.expected)
            << c.name;
        EXPECT_EQ(read, c.expectedRead) << c.name;
        EXPECT_EQ(eom, c.expectedEom) << c.name;
        EXPECT_EQ(ili, c.expectedIli) << c.name;
        if (!c.expected) {
            EXPECT_NE(LastError(), 0) << c.name; // a failed read never reads as success
        }
        EXPECT_TRUE(Logged(kEngineFeature,
                           CLogInterface::Format(u"ReadImageData Params: Bytes Read = %d", c.expectedRead)))
            << c.name;
    }
}

TEST_F(ScanCommandTest, ImageReadCarriesItsCountInTwentyFourBits) {
    const DWORD toRead = 1000000;
    AnswerData(Bytes(toRead, 1));
    Bytes buffer(toRead);
    bool eom = false;
    bool ili = false;
    DWORD read = 0;
    EXPECT_TRUE(engine.ReadImageData(toRead, buffer.data(), true, &eom, &read, &ili, 9, true));
    // 1000000 is 0x0F4240, carried highest byte first in bytes 6 to 8. Byte 4 is the 9 passed in,
    // and byte 5 is 0xC0 with both flags set.
    EXPECT_EQ(SentCdbs()[0], (Bytes{0x28, 0, 0, 0, 9, 0xC0, 0x0F, 0x42, 0x40, 0}));

    // A count that does not fit is refused before anything is sent.
    link->ClearRecord();
    // 0x1000000 is one more than 24 bits can hold, and its low three bytes are zero, so a
    // truncated count would ask for nothing. The variable read still holds the first call's count,
    // so the 0 below is written by the refusal.
    EXPECT_FALSE(engine.ReadImageData(0x1000000, buffer.data(), false, &eom, &read, &ili, 1, false));
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(link->Trace().empty());
    EXPECT_EQ(LastError(), 14);
}

TEST_F(ScanCommandTest, GammaBlockCarriesTheTableAfterTenZeros) {
    BYTE table[256];
    for (int i = 0; i < 256; ++i) {
        // The table runs downwards so that it starts with 0xFF, which marks where the ten zeros
        // end.
        table[i] = static_cast<BYTE>(255 - i);
    }
    const struct {
        bool back;
        BYTE type;
    } cases[] = {{false, 0x03}, {true, 0x05}};
    for (const auto& c : cases) {
        link->ClearRecord();
        AnswerGood();
        EXPECT_TRUE(engine.SendGammaCorrData(table, 4, c.back));
        // The length is 10 + 256 = 266, or 0x010A, in bytes 7 and 8. The side changes the type in
        // byte 2, and byte 5 is the 4 passed in.
        EXPECT_EQ(SentCdbs()[0], (Bytes{0x2A, 0, c.type, 0, 0, 4, 0, 0x01, 0x0A, 0}));
        Bytes expected(10, 0);
        expected.insert(expected.end(), table, table + 256);
        EXPECT_EQ(SentData()[0], expected);
    }
    EXPECT_TRUE(Logged(kEngineFeature, u"SendGammaCorrData Params: "));
}

TEST_F(ScanCommandTest, ImprinterSendsTheHeaderAndTheTextOnly) {
    ImprinterRecord record{};
    record.byStartPosition = 3;
    record.byFontAtr = IMPRINTER_FONT_DEFAULT;
    record.byReserved_0x04[0] = 20; // the settings model leaves the length here
    // What stands in these reserved bytes must not reach the device; the header expected below has
    // zeros in their place.
    record.byReserved_0x04[2] = 0x77;
    std::memcpy(record.byText, "ABCDEFGHIJKLMNOPQRST", 20);
    AnswerGood();
    EXPECT_TRUE(engine.SetImprinterParams(&record, 20, true));
    // The length is the 7-byte header plus 20 characters, 27 or 0x1B; with no text it is 7. Byte 1
    // follows the last argument.
    EXPECT_EQ(SentCdbs()[0], (Bytes{0xE4, 0x01, 0, 0, 0, 0, 0, 0, 0x1B, 0}));
    Bytes expected = {3, 0, 0, IMPRINTER_FONT_DEFAULT, 0, 0, 0};
    expected.insert(expected.end(), record.byText, record.byText + 20);
    EXPECT_EQ(SentData()[0], expected);
    EXPECT_TRUE(DataLogHas(u"byFontAtr = 0x10\nbyReserved_0x04: "));
    EXPECT_TRUE(DataLogHas(u"ABCDEFGHIJKLMNOPQRST"));

    link->ClearRecord();
    AnswerGood();
    EXPECT_TRUE(engine.SetImprinterParams(&record, 0, false));
    EXPECT_EQ(SentCdbs()[0], (Bytes{0xE4, 0x00, 0, 0, 0, 0, 0, 0, 0x07, 0}));

    // A text longer than the record's field would send bytes beyond it.
    link->ClearRecord();
    EXPECT_FALSE(engine.SetImprinterParams(&record, 73, true));
    EXPECT_TRUE(link->Trace().empty());
    EXPECT_EQ(LastError(), 14);
}

TEST_F(ScanCommandTest, BarcodeRecordGoesOutBigEndianAndStaysSo) {
    PatchCodeRecord record{};
    record.wSearchLeft = 0x0102;
    record.wSearchLength = 0x0A0B;
    record.byPatchCodeThreshold = 0x33;
    record.byPatchCodeMode = 0x80;
    AnswerGood();
    EXPECT_TRUE(engine.SetBarcodeParams(&record));
    EXPECT_EQ(SentCdbs()[0], (Bytes{0xE6, 0, 0, 0, 0, 0, 0, 0, 0x56, 0}));
    Bytes expected(86, 0);
    expected[2] = 0x01;
    expected[3] = 0x02;
    expected[8] = 0x0A;
    expected[9] = 0x0B;
    expected[10] = 0x33;
    expected[11] = 0x80;
    EXPECT_EQ(SentData()[0], expected);
    // The words are swapped in the caller's record and stay big-endian, unlike in SetWindow, which
    // restores them. A caller has to fill them again before it reads them or sends the record once
    // more.
    EXPECT_EQ(AsBytes(&record, sizeof(record)), expected);
}

TEST_F(ScanCommandTest, CommandsWithoutRecordsSendTheirBlocks) {
    const struct {
        const char* name;
        std::function<bool(CEngineInterface&)> call;
        Bytes expectedCdb;
        Bytes expectedData;
    } cases[] = {
        {"ReleaseUnit", [](auto& e) { return e.ReleaseUnit(); }, {0x17, 0, 0, 0, 0, 0}, {}},
        {"Scan", [](auto& e) { return e.Scan(); }, {0x1B, 0, 0, 0, 0, 0}, {}},
        {"ObjectPositionLoad",
         [](auto& e) { return e.ObjectPositionLoad(); },
         {0x31, 1, 0, 0, 0, 0, 0, 0, 0, 0},
         {}},
        {"ObjectPositionUnLoad",
         [](auto& e) { return e.ObjectPositionUnLoad(); },
         {0x31, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {}},
        {"SetManualFeedTimeout",
         [](auto& e) { return e.SetManualFeedTimeout(0xFFFF); },
         {0xE1, 0, 0x8D, 0, 0, 0, 0, 0, 2, 0},
         {0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        link->ClearRecord();
        AnswerGood();
        EXPECT_TRUE(c.call(engine)) << c.name;
        EXPECT_EQ(SentCdbs(c.expectedCdb.size())[0], c.expectedCdb) << c.name;
        // A command without a data phase leaves this list empty, and indexing it would be
        // undefined, so that case is compared as an empty block.
        EXPECT_EQ(SentData().empty() ? Bytes{} : SentData()[0], c.expectedData) << c.name;
        EXPECT_TRUE(Logged(kEngineFeature, platform::Utf8ToUtf16(c.name) + u" Exit. [TRUE]")) << c.name;
    }
    // The largest timeout has to appear as 65535 and not as -1, so the value must be logged as
    // unsigned.
    EXPECT_TRUE(Logged(kEngineFeature, u"SetManualFeedTimeout Params: Timeout = 65535 ms"));
}

} // namespace
} // namespace lld_device_tests
