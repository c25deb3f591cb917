// Scan set-up as the device receives it: windows by the sRGB capability, gamma tables, imprinter
// and patch-code records, the manual-feed time-out, and the commands without data.
#include <cstring>

#include "SimEngineFixture.h"

namespace lld_device_simtests {
namespace {

// Attaches a simulated scanner by product id, runs a set-up command through the engine and looks
// at it from both ends: the CDB and data the host sent, and what the device model decoded from
// them. Attaching comes first in each test. The length of a window also depends on support
// information read beforehand, so one window test reads it and the other leaves it out on purpose.
// The last-command helpers speak of the latest command alone, so their checks stand right behind
// the call they concern.
class SimScanSetupTest : public SimEngineTest {
protected:
    static WindowData FrontWindow() {
        WindowData window{};
        window.Descriptor.byWindowIdentifier = WINDOW_ID_FRONT;
        window.Descriptor.wXRes = 300;
        window.Descriptor.wYRes = 200;
        // The bytes differ from one another so that a wrong byte order shows: 0x00010203 left
        // unswapped, or swapped twice, would reach the device as 0x03020100. The other multi-byte
        // marker values work the same way.
        window.Descriptor.dwUpperLeftX = 0x00010203;
        window.Descriptor.dwWidth = 10200;
        window.Descriptor.dwLength = 13200;
        window.Descriptor.byImgComposition = 2;
        window.Descriptor.byBitsPerPixel = 8;
        window.Descriptor.wBitOrdering = 0x0102;
        window.Descriptor.byAutoColorMode = 0xC0;
        window.Descriptor.wAutoColorRatio = 0x1234;
        window.Descriptor.dwDogEarLength = 0x0A0B0C0D;
        return window;
    }
};

TEST_F(SimScanSetupTest, WindowsTravelAsLongAsTheDeviceCapabilitySays) {
    struct Case {
        WORD product;
        BYTE transferLength;
        WORD blockLength;
    };
    // The transfer length in the CDB is the block length plus the 8-byte header: 84 + 8 = 92 =
    // 0x5C, and 66 + 8 = 74 = 0x4A.
    const Case cases[] = {
        {0x01B3, 0x5C, 84}, {0x01CE, 0x5C, 84}, {0x01C2, 0x4A, 66}, {0x01C7, 0x4A, 66}, {0x01A9, 0x4A, 66}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        Attach(c.product);
        SupportInfo support{};
        ASSERT_TRUE(engine.ReadSupportInfo(&support));
        // A null window still sends the command, with transfer length 0. The device model counts
        // it apart from real windows, and the count of 1 checked below in each pass shows that
        // attaching starts a fresh record.
        ASSERT_TRUE(engine.SetWindow(nullptr));
        EXPECT_EQ(LastCdb(), (Bytes{0x24, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

        WindowData window = FrontWindow();
        // Copied before the call, because SetWindow writes the block length into the caller's
        // header. That is the one difference the comparison allows.
        WindowData expected = window;
        expected.Header.wBlockLengthInBytes = c.blockLength;
        ASSERT_TRUE(engine.SetWindow(&window));
        EXPECT_EQ(LastCdb()[8], c.transferLength);
        // The caller's record is back in host order.
        EXPECT_EQ(std::memcmp(&window, &expected, sizeof(window)), 0);

        const std::optional<sim::ReceivedWindow> received = Scanner().Received().Window(WINDOW_ID_FRONT);
        ASSERT_TRUE(received);
        EXPECT_EQ(received->blockLength, c.blockLength);
        EXPECT_EQ(received->xRes, 300);
        EXPECT_EQ(received->yRes, 200);
        EXPECT_EQ(received->upperLeftX, 0x00010203u);
        EXPECT_EQ(received->width, 10200u);
        EXPECT_EQ(received->length, 13200u);
        EXPECT_EQ(received->bitsPerPixel, 8);
        EXPECT_EQ(received->descriptor[30], 0x01); // wBitOrdering big-endian
        // The auto-colour fields lie behind the 66 bytes of the short window, so its device never
        // receives them and reports mode 0.
        EXPECT_EQ(received->colorMode, c.blockLength == 84 ? 0xC0 : 0x00);
        if (c.blockLength == 84) {
            EXPECT_EQ(received->descriptor[72], 0x12);
            EXPECT_EQ(received->descriptor[76], 0x0A);
        }
        EXPECT_EQ(Scanner().Received().EmptySetWindows(), 1u);
    }
}

TEST_F(SimScanSetupTest, AWindowOfTheWrongLengthIsRefusedAndTheRecordRestored) {
    // Without the support information read first the host sends the short window, which an sRGB
    // device does not take.
    Attach(0x01B3);
    WindowData window = FrontWindow();
    EXPECT_FALSE(engine.SetWindow(&window));
    EXPECT_EQ(LastError(), 14); // PARAMETER LIST LENGTH ERROR
    // The record must be restored on the failing path too: 66 is 0x0042, and left in wire order it
    // would read 0x4200 = 16896.
    EXPECT_EQ(+window.Header.wBlockLengthInBytes, 66);
    EXPECT_EQ(+window.Descriptor.dwWidth, 10200u);
    EXPECT_EQ(+window.Descriptor.wBitOrdering, 0x0102);
    EXPECT_FALSE(Scanner().Received().Window(WINDOW_ID_FRONT));
}

TEST_F(SimScanSetupTest, GammaTablesBySideAndQualifier) {
    Attach(0x01C2);
    BYTE table[256];
    for (int i = 0; i < 256; ++i) {
        table[i] = static_cast<BYTE>(255 - i);
    }
    ASSERT_TRUE(engine.SendGammaCorrData(table, 4, true));
    // The flag picks the table type, 0x05 for true and 0x03 for false. The length 0x00010A is 266:
    // a 10-byte zero header and the 256 table bytes.
    EXPECT_EQ(LastCdb(), (Bytes{0x2A, 0, 0x05, 0, 0, 0x04, 0, 0x01, 0x0A, 0}));
    ASSERT_TRUE(engine.SendGammaCorrData(table, 1, false));
    const std::vector<sim::GammaTable> tables = Scanner().Received().GammaTables();
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0].type, 0x05);
    EXPECT_EQ(tables[0].qualifier, 4);
    EXPECT_EQ(tables[0].table, Bytes(table, table + 256));
    EXPECT_EQ(tables[1].type, 0x03);
    EXPECT_EQ(tables[1].qualifier, 1);
    const Bytes block = LastCommand().dataOut;
    ASSERT_EQ(block.size(), 266u);
    EXPECT_EQ(Bytes(block.begin(), block.begin() + 10), Bytes(10, 0));
}

TEST_F(SimScanSetupTest, ImprinterRecordsGoOutWithTheirTextOnly) {
    Attach(0x01B3); // both imprinters
    ImprinterRecord record{};
    record.byStartPosition = 3;
    record.byFontAtr = IMPRINTER_FONT_DEFAULT;
    record.byReserved_0x04[0] = 20; // the text length the settings model leaves there
    std::memcpy(record.byText, "Batch 0042 page %05d", 20);
    ASSERT_TRUE(engine.SetImprinterParams(&record, 20, true));
    // 0x1B is 27: 7 fixed bytes plus 20 of text. With a text length of 0 the 7 fixed bytes go out
    // alone.
    EXPECT_EQ(LastCdb(), (Bytes{0xE4, 0x01, 0, 0, 0, 0, 0, 0, 0x1B, 0}));
    ASSERT_EQ(Scanner().Received().Imprinters().size(), 1u);
    const sim::ImprinterRecord sent = Scanner().Received().Imprinters()[0];
    EXPECT_EQ(sent.which, 0x01);
    EXPECT_EQ(sent.raw.size(), 27u);
    EXPECT_EQ(sent.raw[0], 3);
    // The 20 stored in the reserved byte above must not reach the device.
    EXPECT_EQ(sent.raw[4], 0);
    EXPECT_EQ(sent.text, "Batch 0042 page %05d");
    ASSERT_TRUE(engine.SetImprinterParams(&record, 0, false));
    EXPECT_EQ(Scanner().Received().Imprinters()[1].raw.size(), 7u);

    // A device without imprinters refuses the record.
    Attach(0x01C7);
    EXPECT_FALSE(engine.SetImprinterParams(&record, 20, true));
    EXPECT_EQ(engine.GetLastSense().SenseCode, 0x2C);
    EXPECT_EQ(engine.GetLastSense().SenseQualifier, 0x82);
}

TEST_F(SimScanSetupTest, PatchCodeRecordAndManualFeedTimeout) {
    Attach(0x01B3);
    PatchCodeRecord record{};
    record.wSearchLeft = 0x0102;
    record.wSearchTop = 0x0304;
    record.wSearchWidth = 1700;
    record.wSearchLength = 2200;
    record.byPatchCodeMode = 0x80;
    ASSERT_TRUE(engine.SetBarcodeParams(&record));
    EXPECT_EQ(Scanner().Received().PatchCodeFields(), (std::vector<WORD>{0x0102, 0x0304, 1700, 2200}));
    EXPECT_EQ(Scanner().Received().PatchCodeRecord()->at(11), 0x80);

    ASSERT_TRUE(engine.SetManualFeedTimeout(0xFFFF));
    EXPECT_EQ(Scanner().Received().ManualFeedTimeout(), WORD{0xFFFF});
    // 0xFFFF reads the same in either byte order, so a second value is needed to prove that the
    // high byte goes first.
    ASSERT_TRUE(engine.SetManualFeedTimeout(0x0102));
    EXPECT_EQ(LastCommand().dataOut, (Bytes{0x01, 0x02}));
}

TEST_F(SimScanSetupTest, FeedingCommandsWithoutData) {
    Attach(0x01B3);
    EXPECT_FALSE(engine.ObjectPositionLoad()); // empty hopper
    EXPECT_EQ(LastError(), 7);                 // MEDIUM NOT PRESENT
    Scanner().GetHopper().Load(sim::MakeSheet(Bytes(4, 0)));
    EXPECT_TRUE(engine.ObjectPositionLoad());
    EXPECT_EQ(LastCdb(), (Bytes{0x31, 0x01, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(engine.ObjectPositionUnLoad());
    EXPECT_EQ(LastCdb(), (Bytes{0x31, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(engine.ReleaseUnit());
    EXPECT_EQ(Scanner().Scan().ReleaseCommands(), 1u);
}

} // namespace
} // namespace lld_device_simtests
