// Counters, thresholds and resets, the power timers and wake or sleep, the clock, and a firmware
// download.
#include "ScanFixture.h"

namespace sim_tests {
namespace {

// The tests attach no product themselves and use fixed group A lengths, such as 24 bytes of
// counters and version, so the fixture must supply a model of that group.
class MaintenanceTest : public ScanTest {};

TEST_F(MaintenanceTest, ScanningCountsAndTheHostResets) {
    sim::Counters& counters = Scanner().GetCounters();
    counters.SetTotal(1000);
    // The first count is since cleaning, the second since replacement. Different starting values
    // show which counter lands in which field.
    counters.SetCounts(10, 20);
    // One window means one side per sheet, so the two sheets loaded below add 2 to each counter:
    // 1000 becomes 1002, 10 becomes 12 and 20 becomes 22.
    SetWindows({0x00});
    Scanner().GetHopper().Load({sim::MakeSheet(SideImage(0, false)), sim::MakeSheet(SideImage(1, false))});
    ASSERT_EQ(Scan(), 0x00);
    ReadSide(0, 0x00, kSideBytes);
    ReadSide(1, 0x00, kSideBytes);

    const Answer total = Host().Command(Cdb10(0xE0, 0x86, 14), {}, 14);
    EXPECT_EQ(sim::Get32(total.data.data()), 1002u);
    const Answer all = Host().Command(Cdb10(0xE0, 0x9C, 24), {}, 24);
    ASSERT_EQ(all.data.size(), 24u);
    EXPECT_EQ(sim::Get32(&all.data[0]), 12u);
    EXPECT_EQ(sim::Get32(&all.data[4]), 22u);

    // 40h resets the replacement count, 80h the cleaning count; other bytes are refused.
    EXPECT_EQ(Host().Command(Cdb10(0xE1, 0x91, 4), {0x40, 0, 0, 0}).status, 0x00);
    EXPECT_EQ(counters.SinceReplacement(), 0u);
    // Still 12: resetting one count must leave the other alone.
    EXPECT_EQ(counters.SinceCleaning(), 12u);
    EXPECT_EQ(Host().Command(Cdb10(0xE1, 0x91, 4), {0x80, 0, 0, 0}).status, 0x00);
    EXPECT_EQ(counters.SinceCleaning(), 0u);
    EXPECT_EQ(Host().Command(Cdb10(0xE1, 0x91, 4), {0x20, 0, 0, 0}).status, 0x02);
    // Invalid field in parameter list, not 5/24: the rejected byte travels in the data phase and
    // the CDB itself is valid.
    EXPECT_EQ(SenseText(), "5/26/00");

    // Thresholds: 12 bytes on group A, cleaning first; 8 bytes are the wrong length here.
    Bytes thresholds(12, 0);
    sim::Put32(&thresholds[0], 3000);
    sim::Put32(&thresholds[4], 90000);
    EXPECT_EQ(Host().Command(Cdb10(0xE1, 0x9D, 12), thresholds).status, 0x00);
    EXPECT_EQ(counters.CleaningThreshold(), 3000u);
    EXPECT_EQ(counters.ReplacementThreshold(), 90000u);
    EXPECT_EQ(Host().Command(Cdb10(0xE1, 0x9D, 8), Bytes(8, 0)).status, 0x02);
}

TEST_F(MaintenanceTest, PowerTimersFollowThePowerOffSupport) {
    sim::Counters& counters = Scanner().GetCounters();
    counters.SetSleepTimes(15, 31);
    // Two big-endian 16-bit values, sleep time first and power-off time second.
    EXPECT_EQ(Host().Command(Cdb10(0xE0, 0x9E, 4), {}, 4).data, (Bytes{0, 15, 0, 31}));
    EXPECT_EQ(Host().Command(Cdb10(0xE1, 0x9F, 4), {0, 20, 0, 0xF0}).status, 0x00);
    EXPECT_EQ(counters.OffTime(), 240);

    // Without a power-off timer only the 2-byte form exists: the 4-byte probe fails.
    counters.SetPowerOffSupported(false);
    EXPECT_EQ(Host().Command(Cdb10(0xE0, 0x9E, 4), {}, 4).status, 0x02);
    // The 20 written through the 4-byte form survives the loss of power-off support; only the
    // record's shape changes.
    EXPECT_EQ(Host().Command(Cdb10(0xE0, 0x9E, 2), {}, 2).data, (Bytes{0, 20}));
    EXPECT_EQ(Host().Command(Cdb10(0xE1, 0x9F, 2), {0, 5}).status, 0x00);
    EXPECT_EQ(counters.SleepTime(), 5);

    // Wake and sleep, and nothing else.
    EXPECT_EQ(Host().Command(Cdb10(0xE1, 0x45, 2), {0x85, 0}).status, 0x00);
    EXPECT_TRUE(counters.Asleep());
    EXPECT_EQ(Host().Command(Cdb10(0xE1, 0x45, 2), {0x05, 0}).status, 0x00);
    EXPECT_FALSE(counters.Asleep());
    EXPECT_EQ(Host().Command(Cdb10(0xE1, 0x45, 2), {0x01, 0}).status, 0x02);
}

TEST_F(MaintenanceTest, TheHostsSetUpRecordsAreKept) {
    Bytes clock(12, 0);
    // The year is counted from 1900: 126 gives 2026.
    clock[0] = 126;
    clock[1] = 12;
    clock[2] = 15;
    clock[3] = 9;
    EXPECT_EQ(Host().Command(Cdb10(0xE1, 0x85, 12), clock).status, 0x00);
    ASSERT_TRUE(Scanner().Received().Clock());
    EXPECT_EQ(Scanner().Received().Clock()->year, 2026);
    // Only this byte differs from the accepted record: month 12 passes, 13 is refused.
    clock[1] = 13;
    EXPECT_EQ(Host().Command(Cdb10(0xE1, 0x85, 12), clock).status, 0x02);

    // A 10-byte header and 256 table entries make 266, which is 0x010A in CDB bytes 7 and 8. The
    // ramp makes each entry equal its index, so a table read from the wrong offset would fail the
    // check of entry 200.
    Bytes gamma(266, 0);
    for (int i = 0; i < 256; ++i) {
        gamma[10 + i] = static_cast<BYTE>(i);
    }
    EXPECT_EQ(Host().Command({0x2A, 0, 0x05, 0, 0, 4, 0, 0x01, 0x0A, 0}, gamma).status, 0x00);
    ASSERT_EQ(Scanner().Received().GammaTables().size(), 1u);
    EXPECT_EQ(Scanner().Received().GammaTables()[0].type, 0x05);
    // Type and qualifier come from the CDB, not from the data: 05h in byte 2 and 4 in byte 5.
    EXPECT_EQ(Scanner().Received().GammaTables()[0].qualifier, 4);
    EXPECT_EQ(Scanner().Received().GammaTables()[0].table[200], 200);

    // An imprinter text of 20 characters: 27 bytes.
    Bytes imprinter(27, 0);
    // The text starts at byte 7, so 27 - 7 leaves 20 characters; 0x1B in the CDB is the same 27.
    std::fill(imprinter.begin() + 7, imprinter.end(), 'X');
    EXPECT_EQ(Host().Command({0xE4, 0x01, 0, 0, 0, 0, 0, 0, 0x1B, 0}, imprinter).status, 0x00);
    ASSERT_EQ(Scanner().Received().Imprinters().size(), 1u);
    EXPECT_EQ(Scanner().Received().Imprinters()[0].text, std::string(20, 'X'));

    Bytes patch(86, 0);
    // Bytes 2 and 3 form the first big-endian field, 0x0102; the other three stay zero.
    patch[2] = 0x01;
    patch[3] = 0x02;
    EXPECT_EQ(Host().Command(Cdb10(0xE6, 0, 86), patch).status, 0x00);
    EXPECT_EQ(Scanner().Received().PatchCodeFields(), (std::vector<WORD>{0x0102, 0, 0, 0}));
}

TEST_F(MaintenanceTest, AFirmwareDownloadWithARefusedChunk) {
    sim::Firmware& firmware = Scanner().GetFirmware();
    // Chunks are counted from zero: index 2 is the third one, sent at 0x4000.
    firmware.FailChunk(2);
    firmware.SetVersionAfterDownload("2.00");
    const auto chunk = [&](DWORD offset, BYTE fill) {
        Bytes cdb{0x3B, 0x05, 0, 0, 0, 0, 0, 0x20, 0x00, 0};
        // The offset fills CDB bytes 2 to 5 and leaves the length in bytes 7 and 8 intact: 0x2000
        // is the 8192 bytes sent.
        sim::Put32(&cdb[2], offset);
        return Host().Command(cdb, Bytes(8192, fill)).status;
    };
    EXPECT_EQ(chunk(0, 1), 0x00);
    EXPECT_EQ(chunk(0x2000, 2), 0x00);
    EXPECT_EQ(chunk(0x4000, 3), 0x02);
    EXPECT_EQ(SenseText(), "4/08/82");
    EXPECT_EQ(firmware.Chunks().size(), 2u);
    // The refused chunk adds nothing: two chunks of 0x2000 bytes make 0x4000. Offset 0x2000 is
    // then the first byte of the second chunk, filled with 2.
    EXPECT_EQ(firmware.Image().size(), 0x4000u);
    EXPECT_EQ(firmware.Image()[0x2000], 2);

    // The end command: the new firmware runs and the host is told of the reset.
    EXPECT_EQ(Host().Command({0x3B, 0x05, 0, 0, 0, 0, 0, 0, 0, 0}).status, 0x00);
    EXPECT_EQ(firmware.EndCommands(), 1u);
    // The reset is reported as a unit attention on the next command, so this one fails before the
    // version read below gets its data.
    EXPECT_EQ(Host().Command({0, 0, 0, 0, 0, 0}).status, 0x02);
    EXPECT_EQ(SenseText(), "6/29/00");
    const Answer version = Host().Command(Cdb10(0xE0, 0x83, 24), {}, 24);
    EXPECT_EQ(std::string(version.data.begin() + 4, version.data.begin() + 8), "2.00");
}

} // namespace
} // namespace sim_tests
