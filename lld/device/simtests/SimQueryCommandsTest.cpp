// Identification, status and buffer queries against the device's own records.
#include <cstring>

#include "SimEngineFixture.h"

namespace lld_device_simtests {
namespace {

// Each test gives the simulated scanner a known identity, status or sense, queries it through the
// engine, and compares the host's records with it. Some tests also check what the engine keeps
// between calls: the first firmware revision, the process-wide support information and the sense
// of the last failed command. That kept state is read right after the call that sets it, since a
// later command may replace it.
class SimQueryCommandsTest : public SimEngineTest {};

// Takes the length from the caller because the text fields in the records have a fixed width and
// need not end in a zero.
std::string Text(const BYTE* bytes, std::size_t length) {
    return std::string(reinterpret_cast<const char*>(bytes), length);
}

TEST_F(SimQueryCommandsTest, IdentificationByModelGroup) {
    struct Case {
        WORD product;
        const char* model;
        const char* revision;
        BYTE versionLength; // the allocation length GET VERSION names
        BYTE srgb;          // bysRGB as the device reports it
    };
    const Case cases[] = {
        {0x01B3, "QL8872", "1.05", 0x18, 0x04}, {0x01CE, "QL7725", "1.05", 0x18, 0x04},
        {0x01C2, "QL6610", "1.12", 0x1C, 0x00}, {0x01C7, "QL6619", "1.12", 0x1C, 0x00},
        {0x01A9, "QL5560", "1.00", 0x1C, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        Attach(c.product);
        Scanner().GetIdentity().SetFirmwareVersion("V7.1");
        Scanner().GetIdentity().SetSerialNumber("A1B2");

        InquiryData inquiry{};
        ASSERT_TRUE(engine.Inquiry(&inquiry));
        EXPECT_EQ(Text(inquiry.byProductID, 6), c.model);
        EXPECT_EQ(Text(inquiry.byProductRevLvl, 4), c.revision);

        VersionData version{};
        ASSERT_TRUE(engine.GetVersion(&version));
        // Byte 8 names the allocation length, 24 bytes for group A and 28 for the other products.
        EXPECT_EQ(LastCdb(), (Bytes{0xE0, 0, 0x83, 0, 0, 0, 0, 0, c.versionLength, 0}));
        EXPECT_EQ(Text(version.byFirmwareVersion, 4), "V7.1");

        std::u16string serial;
        ASSERT_TRUE(engine.GetSN(&serial));
        EXPECT_EQ(serial, u"A1B2");

        SupportInfo support{};
        ASSERT_TRUE(engine.ReadSupportInfo(&support));
        EXPECT_EQ(+support.wMaxXRes, 600);
        EXPECT_EQ(+support.wMinYRes, 50);
        EXPECT_EQ(+support.wTotalMemorySize, 512);
        EXPECT_EQ(support.bysRGB, c.srgb);
        // ReadSupportInfo also fills a process-wide copy. Attach resets that state, so the value
        // seen here comes from this product's own read.
        EXPECT_EQ(+CEngineInterface::GetProcessSupportInfo().wMaxYRes, 600);
    }
}

TEST_F(SimQueryCommandsTest, TheFirstInquiryKeepsTheRevision) {
    Attach(0x01C2);
    InquiryData inquiry{};
    ASSERT_TRUE(engine.Inquiry(&inquiry));
    EXPECT_EQ(engine.GetFirmwareRevision(), "1.12");
    // The device now reports another revision: the second inquiry hands it to the caller, but the
    // engine stays with the one it read first.
    Scanner().GetIdentity().SetFirmwareRevision("9.99");
    ASSERT_TRUE(engine.Inquiry(&inquiry));
    EXPECT_EQ(Text(inquiry.byProductRevLvl, 4), "9.99");
    EXPECT_EQ(engine.GetFirmwareRevision(), "1.12");
}

TEST_F(SimQueryCommandsTest, ASerialNumberOfSixteenCharactersIsKeptWhole) {
    Attach(0x01B3);
    // A four-character number would not reveal a cut at the end; this one loses a visible
    // character if the last position is dropped.
    Scanner().GetIdentity().SetSerialNumber("0123456789ABCDEF");
    std::u16string serial;
    ASSERT_TRUE(engine.GetSN(&serial));
    EXPECT_EQ(serial, u"0123456789ABCDEF");
}

TEST_F(SimQueryCommandsTest, ScannerAndDocumentStatus) {
    Attach(0x01B3);
    ScannerStatus status{};
    ASSERT_TRUE(engine.GetScannerStatus(&status));
    EXPECT_EQ(+status.dwStatus, 0x10000000u);
    Scanner().GetFaults().ForceStatusWord(0x16000000);
    ASSERT_TRUE(engine.GetScannerStatus(&status));
    EXPECT_EQ(+status.dwStatus, 0x16000000u);

    // Both results start with values the empty hopper must not give, so false and 0 have to come
    // from the call.
    bool present = true;
    BYTE sizeCode = 0xFF;
    ASSERT_TRUE(engine.ReadDocument(&present, &sizeCode));
    EXPECT_FALSE(present);
    EXPECT_EQ(sizeCode, 0);
    Scanner().GetHopper().Load(sim::MakeSheet(Bytes(16, 1)));
    Scanner().GetHopper().SetSizeCode(0x5);
    ASSERT_TRUE(engine.ReadDocument(&present, &sizeCode));
    EXPECT_TRUE(present);
    EXPECT_EQ(sizeCode, 0x5);
    EXPECT_EQ(LastCdb(), (Bytes{0x28, 0, 0x81, 0, 0, 0, 0, 0, 0x06, 0}));
}

TEST_F(SimQueryCommandsTest, RequestSenseAfterAFailedCommandAndOnItsOwn) {
    Attach(0x01B3);
    // Nothing pending: the device answers NO SENSE and the command succeeds.
    SenseData sense{};
    ASSERT_TRUE(engine.RequestSense(&sense));
    EXPECT_EQ(sense.SenseKey, 0x00);
    EXPECT_EQ(LastCommand().name, "REQUEST SENSE");

    // A refused SCAN (no windows, no paper) leaves the device's sense with the command layer.
    EXPECT_FALSE(engine.Scan());
    // The engine follows a refused command with a REQUEST SENSE of its own, so the SCAN is the
    // last but one in the transcript.
    const sim::CommandRecord scan = Commands()[Commands().size() - 2];
    EXPECT_EQ(scan.name, "SCAN");
    // Status 0x02 is the SCSI CHECK CONDITION, which announces that sense data is waiting.
    EXPECT_EQ(scan.status, 0x02);
    // The key is the low four bits of its byte; the upper bits hold flags such as ILI and EOM, so
    // they are masked off.
    EXPECT_EQ(engine.GetLastSense().SenseKey & 0x0F, scan.sense.key);
    EXPECT_EQ(engine.GetLastSense().SenseCode, scan.sense.asc);
    EXPECT_EQ(engine.GetLastSense().SenseQualifier, scan.sense.ascq);
}

TEST_F(SimQueryCommandsTest, NotReadyWhileBecomingReady) {
    Attach(0x01B3);
    // Only one command is refused, with sense code 04/01. The sense is checked before the second
    // TestUnitReady, which succeeds.
    Scanner().Sense().SetBecomingReadyForCommands(1);
    EXPECT_FALSE(engine.TestUnitReady());
    EXPECT_EQ(engine.GetLastSense().SenseCode, 0x04);
    EXPECT_EQ(engine.GetLastSense().SenseQualifier, 0x01);
    EXPECT_TRUE(engine.TestUnitReady());
}

} // namespace
} // namespace lld_device_simtests
