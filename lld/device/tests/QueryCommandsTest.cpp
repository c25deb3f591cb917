// The query commands: their command blocks by model, test unit ready, the inquiry and the firmware
// revision it keeps, the support info, the patch code, the status records, the document and
// buffer status, the serial number and the version.
#include <cstring>
#include <functional>

#include "CommandFixture.h"

namespace lld_device_tests {
namespace {

// Builds bytes that count up from first, so a field read at the wrong offset or in the wrong byte
// order shows a wrong value. The cast wraps the count past 0xFF back to 0.
Bytes Numbered(std::size_t count, BYTE first = 1) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<BYTE>(first + i);
    }
    return bytes;
}

// One query: the product, the call, the device's answer, the CDB and read room it must use.
struct QueryCase {
    const char* name;
    DWORD product;
    std::function<bool(CEngineInterface&)> call;
    Bytes answer;
    Bytes expectedCdb;
    std::string expectedRead; // the bulk-in room of the data phase
};

TEST_F(CommandTest, QueriesSendTheirCommandBlocksByModel) {
    PageStatus page{};
    ScannerStatus status{};
    VersionData version{};
    PatchCodeInfo patch{};
    ControlSheetInfo sheet{};
    bool present = false;
    BYTE size = 0;
    DWORD filled = 0;
    BYTE window = 0;
    // The read room is the data length plus 12: 6 bytes give "in 18", 2 give "in 14". GetVersion
    // differs, as it offers 40 bytes whether the CDB asks for 24 or 28. In the page status rows
    // both flags change together: byte 5 is 0xC0 with both set and 0x00 with neither.
    const QueryCase cases[] = {
        {"page status, back second window",
         0x01B3,
         [&](auto& e) { return e.ReadPageStatus(&page, true, 7, true); },
         Bytes(6, 0),
         {0x28, 0, 0x96, 0, 7, 0xC0, 0, 0, 6, 0},
         "in 18"},
        {"page status, front main window",
         0x01B3,
         [&](auto& e) { return e.ReadPageStatus(&page, false, 1, false); },
         Bytes(6, 0),
         {0x28, 0, 0x96, 0, 1, 0x00, 0, 0, 6, 0},
         "in 18"},
        {"scanner status",
         0x01B3,
         [&](auto& e) { return e.GetScannerStatus(&status); },
         Bytes(12, 0),
         {0xE0, 0, 0x01, 0, 0, 0, 0, 0, 0x0C, 0},
         "in 24"},
        {"document",
         0x01B3,
         [&](auto& e) { return e.ReadDocument(&present, &size); },
         Bytes(6, 0),
         {0x28, 0, 0x81, 0, 0, 0, 0, 0, 6, 0},
         "in 18"},
        {"patch code",
         0x01B3,
         [&](auto& e) { return e.ReadSupportInfo(3, true, &patch); },
         Bytes(6, 0),
         {0x28, 0, 0x90, 0, 3, 0x80, 0, 0, 6, 0},
         "in 18"},
        {"control sheet",
         0x01B3,
         [&](auto& e) { return e.ReadSupportInfo(4, false, &sheet); },
         Bytes(2, 0),
         {0x28, 0, 0x92, 0, 4, 0x00, 0, 0, 2, 0},
         "in 14"},
        {"buffer status",
         0x01B3,
         [&](auto& e) { return e.GetDataBufferStatus(&filled, &window); },
         Bytes(12, 0),
         {0x34, 0, 0, 0, 0, 0, 0, 0, 0x0C, 0},
         "in 24"},
        {"version, group A",
         0x01B3,
         [&](auto& e) { return e.GetVersion(&version); },
         Bytes(24, 0),
         {0xE0, 0, 0x83, 0, 0, 0, 0, 0, 0x18, 0},
         "in 40"},
        {"version, group A 01CE",
         0x01CE,
         [&](auto& e) { return e.GetVersion(&version); },
         Bytes(24, 0),
         {0xE0, 0, 0x83, 0, 0, 0, 0, 0, 0x18, 0},
         "in 40"},
        {"version, group B",
         0x01C2,
         [&](auto& e) { return e.GetVersion(&version); },
         Bytes(28, 0),
         {0xE0, 0, 0x83, 0, 0, 0, 0, 0, 0x1C, 0},
         "in 40"},
        {"version, 01A9",
         0x01A9,
         [&](auto& e) { return e.GetVersion(&version); },
         Bytes(28, 0),
         {0xE0, 0, 0x83, 0, 0, 0, 0, 0, 0x1C, 0},
         "in 40"},
    };
    for (const QueryCase& c : cases) {
        // The product has to be set before the call, because the length GetVersion asks for
        // depends on it: 0x01B3 and 0x01CE get 24 bytes, 0x01C2 and 0x01A9 get 28.
        UseProduct(c.product);
        link->ClearRecord();
        AnswerData(c.answer);
        EXPECT_TRUE(c.call(engine)) << c.name;
        // Comparing the whole list, not just its first entry, also proves that the query sent one
        // command and no more.
        EXPECT_EQ(SentCdbs(), std::vector<Bytes>{c.expectedCdb}) << c.name;
        // The command goes out, the data comes in, and a last read of 16 bytes ends the exchange.
        // A query that skipped or repeated a phase would fail here.
        EXPECT_EQ(link->Trace(), (Trace{"out 24", c.expectedRead, "in 16"})) << c.name;
    }
}

TEST_F(CommandTest, TestUnitReadyTracesItsResult) {
    AnswerGood();
    EXPECT_TRUE(engine.TestUnitReady());
    AnswerCheck(SenseBytes(0x02, 0x04, 0x01));
    EXPECT_FALSE(engine.TestUnitReady());
    EXPECT_EQ(SentCdbs(6)[0], (Bytes{0, 0, 0, 0, 0, 0}));
    const auto lines = Lines(kEngineFeature);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), u"TestUnitReady Entered."), 2);
    EXPECT_TRUE(Logged(kEngineFeature, u"TestUnitReady Exit. [TRUE]"));
    EXPECT_TRUE(Logged(kEngineFeature, u"TestUnitReady Exit. [FALSE]"));
}

TEST_F(CommandTest, InquiryKeepsTheFirstFirmwareRevisionAndDumpsItsTexts) {
    // 96 bytes is the 0x60 the CDB asks for. The vendor text fills its 8 bytes at offset 8, the
    // product text leaves zeros from offset 26 on, and the revision is the 4 bytes at offset 32.
    Bytes answer(96, 0);
    answer[0] = 0x06;
    std::memcpy(answer.data() + 8, "VENDOR  ", 8);
    std::memcpy(answer.data() + 16, "MODEL 7725", 10);
    std::memcpy(answer.data() + 32, "1.05", 4);
    AnswerData(answer);
    InquiryData inquiry{};
    EXPECT_TRUE(engine.Inquiry(&inquiry));
    EXPECT_EQ(SentCdbs(6)[0], (Bytes{0x12, 0, 0, 0, 0x60, 0}));
    EXPECT_EQ(AsBytes(&inquiry, sizeof(inquiry)), answer);
    EXPECT_EQ(engine.GetFirmwareRevision(), "1.05");
    EXPECT_TRUE(DataLogHas(u"byQualifierDevType = 0x06\n"));
    EXPECT_TRUE(DataLogHas(u"byVendorID = VENDOR  \nbyProductID= MODEL 7725\nbyProductRevLvl= 1.05\n"));
    EXPECT_TRUE(Logged(kEngineFeature, u"Inquiry Exit. [TRUE]"));

    // The second inquiry succeeds with another revision, yet the engine still reports the first
    // one. Code that needs the revision of the latest answer must take it from the InquiryData
    // record.
    std::memcpy(answer.data() + 32, "2.00", 4);
    AnswerData(answer);
    EXPECT_TRUE(engine.Inquiry(&inquiry));
    EXPECT_EQ(engine.GetFirmwareRevision(), "1.05");
}

TEST_F(CommandTest, FailedFirstInquiryKeepsTheClearedRevision) {
    AnswerFailedRead({}, SenseBytes(0x02, 0x04, 0x01));
    InquiryData inquiry{};
    EXPECT_FALSE(engine.Inquiry(&inquiry));
    // The cleared revision is four NUL characters, not an empty string, so a comparison with ""
    // would fail.
    EXPECT_EQ(engine.GetFirmwareRevision(), std::string(4, '\0'));
    EXPECT_TRUE(Logged(kEngineFeature, u"Inquiry Exit. [FALSE]"));
}

TEST_F(CommandTest, SupportInfoIsConvertedAndKeptForTheProcess) {
    // Offset n holds 0x10 + n, so the expected values follow from the offsets: the word at 2 is
    // 0x1213, the one at 14 is 0x1E1F and the byte at 16 is 0x20. Offsets 8, 9 and 30 are then
    // overwritten.
    Bytes answer = Numbered(32, 0x10);
    answer[8] = 0x02; // wMaxXRes 0258h
    answer[9] = 0x58;
    answer[30] = SUPPORT_SRGB;
    AnswerData(answer);
    SupportInfo info{};
    EXPECT_TRUE(engine.ReadSupportInfo(&info));
    EXPECT_EQ(SentCdbs()[0], (Bytes{0x28, 0, 0x93, 0, 0, 0, 0, 0, 0x20, 0}));
    EXPECT_EQ(+info.wMaxXRes, 600);
    EXPECT_EQ(+info.wTotalMemorySize, 0x1213);
    EXPECT_EQ(+info.wStepYRes, 0x1E1F);
    EXPECT_EQ(info.byReserved_0x10[0], 0x20); // bytes after the words stay as received
    EXPECT_EQ(info.bysRGB, SUPPORT_SRGB);
    const SupportInfo copy = CEngineInterface::GetProcessSupportInfo();
    // The copy is compared with the converted record, so it must hold its words in host order too.
    // It is read through the class and not through this engine, so later commands can depend on
    // it.
    EXPECT_EQ(std::memcmp(&copy, &info, sizeof(info)), 0);
    EXPECT_TRUE(DataLogHas(u"wMaxXRes = 0x0258\n"));
    EXPECT_TRUE(DataLogHas(u"byReserved_0x10 = 0x20\nbyBCode = 0x24\n"));
    EXPECT_TRUE(DataLogHas(u"byReserved_0x1F = 0x2F\n"));

    // A failure swaps the caller's words but leaves the copy alone.
    AnswerFailedRead(Bytes(32, 0x01), SenseBytes(0x05, 0x24, 0x00));
    SupportInfo failed{};
    EXPECT_FALSE(engine.ReadSupportInfo(&failed));
    const SupportInfo after = CEngineInterface::GetProcessSupportInfo();
    EXPECT_EQ(std::memcmp(&after, &info, sizeof(info)), 0);
    // The bytes that came with the failed read still reach the caller's record, so the return
    // value has to be checked before the record is used.
    EXPECT_EQ(+failed.wMinXRes, 0x0101);
}

TEST_F(CommandTest, PatchCodeReadAcceptsAShortRecord) {
    const struct {
        const char* name;
        BYTE senseByte;
        // How many of the requested bytes the sense data reports as missing. Values from 0 to the
        // record's 6 bytes are accepted; with 2, the first 4 bytes stay and the last 2 are
        // cleared.
        DWORD residue;
        bool expected;
        Bytes expectedRecord;
    } cases[] = {
        {"incorrect length, two missing", 0x20, 2, true, {1, 2, 3, 4, 0, 0}},
        {"end of medium, nothing valid", 0x40, 6, true, {0, 0, 0, 0, 0, 0}},
        {"no residue", 0x20, 0, true, {1, 2, 3, 4, 5, 6}},
        // Without ILI or EOM the record stays as the device left it.
        {"a real error", 0x03, 2, false, {1, 2, 3, 4, 5, 6}},
        // A residue beyond the record says the device is confused, not that bytes are missing.
        {"residue beyond the record", 0x20, 7, false, {1, 2, 3, 4, 5, 6}},
    };
    for (const auto& c : cases) {
        // The device delivers all six bytes in each case, so the zeros in an expected record come
        // from the engine clearing the tail and not from a short answer.
        AnswerFailedRead({1, 2, 3, 4, 5, 6}, SenseBytes(c.senseByte, 0x00, 0x00, c.residue));
        PatchCodeInfo info{};
        EXPECT_EQ(engine.ReadSupportInfo(1, false, &info), c.expected) << c.name;
        EXPECT_EQ(AsBytes(&info, sizeof(info)), c.expectedRecord) << c.name;
        if (!c.expected) {
            EXPECT_NE(LastError(), 0) << c.name; // a failed read never reads as success
        }
    }
}

TEST_F(CommandTest, StatusRecordsTurnToHostOrder) {
    AnswerData({0x80, 0x12, 0x34, 0x80, 0x56, 0x78});
    PageStatus page{};
    EXPECT_TRUE(engine.ReadPageStatus(&page, false, 1, false));
    EXPECT_EQ(page.byPageFlags, PAGE_STATUS_NO_IMAGE);
    // The word starts at offset 1, so it is not aligned. The unary plus hands EXPECT_EQ a promoted
    // copy, because the macro would otherwise bind a reference to the field.
    EXPECT_EQ(+page.wReserved_0x01, 0x1234);
    EXPECT_EQ(+page.wReserved_0x04, 0x5678);

    AnswerData({1, 2, 3, 4, 0x16, 0, 0, 0, 0x01, 0x02, 0x03, 0x04});
    ScannerStatus status{};
    EXPECT_TRUE(engine.GetScannerStatus(&status));
    EXPECT_EQ(+status.dwStatus, 0x16000000u);
    EXPECT_EQ(+status.dwReserved_0x08, 0x01020304u);
    EXPECT_EQ(status.byReserved_0x00[0], 1);
    // Neither writes a trace.
    for (const auto& line : Lines(kEngineFeature)) {
        EXPECT_EQ(line.find(u"Status Entered"), std::u16string::npos);
    }
}

TEST_F(CommandTest, DocumentAndBufferStatusGiveTheirOutputs) {
    AnswerData({0x25, 9, 9, 9, 9, 9});
    bool present = false;
    // Starts at 0xFF so that the check below proves the call writes it. The expected 5 is 0x25
    // without its 0x20 bit.
    BYTE size = 0xFF;
    EXPECT_TRUE(engine.ReadDocument(&present, &size));
    EXPECT_TRUE(present);
    EXPECT_EQ(size, 5);
    EXPECT_TRUE(DataLogHas(u"byDocumentSize = 0x25\nbyReserved_0x01: "));

    // The window is the byte at offset 4. The fill count is big-endian and ends at the last byte,
    // so 01 00 00 gives 65536.
    AnswerData({0, 0, 0x0A, 0, 0x80, 0, 0, 0, 0, 0x01, 0x00, 0x00});
    DWORD filled = 0;
    BYTE window = 0;
    EXPECT_TRUE(engine.GetDataBufferStatus(&filled, &window));
    EXPECT_EQ(filled, 65536u);
    EXPECT_EQ(window, 0x80);
    EXPECT_TRUE(DataLogHas(u"byWindowId = 0x80\n"));

    // A failure leaves the outputs alone.
    AnswerFailedRead({}, SenseBytes(0x02, 0x04, 0x01));
    filled = 7;
    window = 7;
    EXPECT_FALSE(engine.GetDataBufferStatus(&filled, &window));
    EXPECT_EQ(filled, 7u);
    EXPECT_EQ(window, 7);
}

TEST_F(CommandTest, SerialNumberEndsAtItsNulOrAfterSixteenBytes) {
    // In the first answer X and Y follow the NUL and are left out; the second has no NUL, so the
    // limit of 16 bytes ends it. In the third, the control bytes, 0x7F and the bytes from 0x80 up
    // are dropped without ending the text, and Z lies behind the NUL.
    const struct {
        Bytes answer;
        std::u16string expected;
    } cases[] = {
        {Bytes{'A', 'B', 'C', 0, 'X', 'Y', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, u"ABC"},
        {Bytes(16, 'S'), u"SSSSSSSSSSSSSSSS"},
        // Only printable characters reach the settings documents: no control character, nothing
        // beyond ASCII.
        {Bytes{'A', 0x01, ' ', 0x1F, 'B', 0x7F, 0x80, 0xC3, 0xA9, 'C', '\t', 0x0B, 0xFF, '~', 0, 'Z'},
         u"A BC~"},
    };
    for (const auto& c : cases) {
        link->ClearRecord();
        AnswerData(c.answer);
        // Starts with text so that the check shows GetSN replacing the string and not appending to
        // it.
        std::u16string serial = u"old";
        EXPECT_TRUE(engine.GetSN(&serial));
        EXPECT_EQ(serial, c.expected);
        EXPECT_EQ(SentCdbs()[0], (Bytes{0xE0, 0, 0x92, 0, 0, 0, 0, 0, 0x10, 0}));
    }
    AnswerFailedRead({}, SenseBytes(0x02, 0x04, 0x01));
    std::u16string serial = u"old";
    EXPECT_FALSE(engine.GetSN(&serial));
    EXPECT_EQ(serial, u"old");
}

TEST_F(CommandTest, VersionIsReturnedAsReceived) {
    Bytes answer(24, 0);
    std::memcpy(answer.data() + 4, "0105", 4);
    AnswerData(answer);
    VersionData version{};
    EXPECT_TRUE(engine.GetVersion(&version));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(version.byFirmwareVersion), 4), "0105");
    // Only the entry line.
    EXPECT_TRUE(Logged(kEngineFeature, u"GetVersion Entered"));
    for (const auto& line : Lines(kEngineFeature)) {
        EXPECT_NE(line, u"GetVersion Exit. [TRUE]");
    }
}

} // namespace
} // namespace lld_device_tests
