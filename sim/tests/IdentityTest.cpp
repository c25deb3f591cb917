// Identity per product: INQUIRY, support information, version, serial number, board record and
// maximum length, with the record lengths of each model group enforced.
#include "SimHost.h"

namespace sim_tests {
namespace {

// The test takes the refused length to be the other one of each pair, 24 or 28 for the version and
// 16 or 24 for the counters, so a row should hold one of these values.
struct Product {
    WORD productId;
    sim::ModelGroup group;
    const char* model;
    DWORD versionLength;
    DWORD countersLength;
    bool srgb;
    bool powerOff; // the 4-byte power-timer record
};

const Product kProducts[] = {
    {0x01B3, sim::ModelGroup::A, "QL8872", 24, 24, true, true},
    {0x01CE, sim::ModelGroup::A, "QL7725", 24, 24, true, true},
    {0x01C2, sim::ModelGroup::B, "QL6610", 28, 16, false, true},
    {0x01C7, sim::ModelGroup::B, "QL6619", 28, 16, false, true},
    {0x01A9, sim::ModelGroup::None, "QL5560", 28, 16, false, false},
};

class IdentityTest : public SimTest, public ::testing::WithParamInterface<Product> {};

TEST_P(IdentityTest, AnswersItsRecordsAtTheLengthsOfItsModelGroup) {
    const Product& product = GetParam();
    Attach(product.productId);
    EXPECT_EQ(sim::GroupOf(product.productId), product.group);
    EXPECT_TRUE(sim::IsCompatibleProduct(product.productId));

    // The allocation length sits in CDB byte 4: 0x60 is 96, the same as the length the host reads.
    // Size and status are asserted first because the checks below index into the data.
    const Answer inquiry = Host().Command({0x12, 0, 0, 0, 0x60, 0}, {}, 96);
    ASSERT_EQ(inquiry.status, 0x00);
    ASSERT_EQ(inquiry.data.size(), 96u);
    // Peripheral device type 06h is a scanner; the comparison also requires the qualifier in the
    // top three bits to be zero.
    EXPECT_EQ(inquiry.data[0], 0x06);
    // Compares bytes 16 to 21 only, so a model name in the table must be exactly six characters
    // long.
    EXPECT_EQ(std::string(inquiry.data.begin() + 16, inquiry.data.begin() + 22), product.model);
    EXPECT_EQ(std::string(inquiry.data.begin() + 32, inquiry.data.begin() + 36),
              Scanner().GetIdentity().FirmwareRevision());

    const Answer support = Host().Command(Cdb10(0x28, 0x93, 32), {}, 32);
    ASSERT_EQ(support.status, 0x00);
    // Bit 2 of byte 30 carries the sRGB capability; the comparison with zero turns the masked 0x04
    // into a bool.
    EXPECT_EQ((support.data[30] & 0x04) != 0, product.srgb);
    EXPECT_EQ(sim::Get16(&support.data[8]), 600); // maximum resolution, big-endian

    // The version record at the group's length; the other length is refused.
    const DWORD otherVersion = product.versionLength == 24 ? 28 : 24;
    const Answer version =
        Host().Command(Cdb10(0xE0, 0x83, product.versionLength), {}, product.versionLength);
    EXPECT_EQ(version.status, 0x00);
    EXPECT_EQ(version.data.size(), product.versionLength);
    EXPECT_EQ(Host().Command(Cdb10(0xE0, 0x83, otherVersion), {}, otherVersion).status, 0x02);
    // Illegal request, invalid field in CDB: a wrong length counts as a fault of the command
    // block. Check it before the next command, which may replace the sense.
    EXPECT_EQ(SenseText(), "5/24/00");

    // Group A rows expect 24 and so try 16; the others expect 16 and try 24.
    const DWORD otherCounters = product.countersLength == 24 ? 16 : 24;
    EXPECT_EQ(Host().Command(Cdb10(0xE0, 0x9C, product.countersLength), {}, product.countersLength).status,
              0x00);
    EXPECT_EQ(Host().Command(Cdb10(0xE0, 0x9C, otherCounters), {}, otherCounters).status, 0x02);

    const Answer board = Host().Command(Cdb10(0xE0, 0x81, 16), {}, 16);
    EXPECT_EQ(board.status, 0x00);
    EXPECT_EQ(board.data.size(), 16u);

    // The maximum-length read exists with the sRGB capability only.
    const Answer maxLength = Host().Command(Cdb10(0xE0, 0xB7, 4), {}, 4);
    EXPECT_EQ(maxLength.status, product.srgb ? 0x00 : 0x02);

    const DWORD sleepLength = product.powerOff ? 4 : 2;
    EXPECT_EQ(Host().Command(Cdb10(0xE0, 0x9E, sleepLength), {}, sleepLength).status, 0x00);
    // Subtracting from 6 swaps the two forms: 6 - 4 is 2 and 6 - 2 is 4. Exactly one form may
    // succeed per product.
    EXPECT_EQ(Host().Command(Cdb10(0xE0, 0x9E, 6 - sleepLength), {}, 6 - sleepLength).status, 0x02);
}

INSTANTIATE_TEST_SUITE_P(Products, IdentityTest, ::testing::ValuesIn(kProducts));

class IdentitySettingsTest : public SimTest {
protected:
    // 01B3 has the sRGB capability and the 24-byte version record, which the fixed lengths below
    // rely on.
    void SetUp() override { Attach(0x01B3); }
};

TEST_F(IdentitySettingsTest, ConfiguredValuesReachTheRecords) {
    sim::Identity& identity = Scanner().GetIdentity();
    identity.SetSerialNumber("ABCDEFGHIJKLMNOP"); // 16 characters, no NUL
    identity.SetFirmwareVersion("T.22");
    identity.SetBoardByte(1);
    // Two different bytes expose a swap: the record must start 12 34, high byte first, followed by
    // two zeros.
    identity.SetMaxLength(0x1234);

    const Answer serial = Host().Command(Cdb10(0xE0, 0x92, 16), {}, 16);
    // Built from the iterator range, so all 16 bytes are compared and no terminator is needed.
    EXPECT_EQ(std::string(serial.data.begin(), serial.data.end()), "ABCDEFGHIJKLMNOP");
    const Answer version = Host().Command(Cdb10(0xE0, 0x83, 24), {}, 24);
    EXPECT_EQ(std::string(version.data.begin() + 4, version.data.begin() + 8), "T.22");
    EXPECT_EQ(Host().Command(Cdb10(0xE0, 0x81, 16), {}, 16).data[2], 1);
    const Answer maxLength = Host().Command(Cdb10(0xE0, 0xB7, 4), {}, 4);
    EXPECT_EQ(maxLength.data, (Bytes{0x12, 0x34, 0, 0}));

    // A short INQUIRY allocation gets the start of the record, as any SCSI device answers.
    EXPECT_EQ(Host().Command({0x12, 0, 0, 0, 36, 0}, {}, 36).data.size(), 36u);
}

} // namespace
} // namespace sim_tests
