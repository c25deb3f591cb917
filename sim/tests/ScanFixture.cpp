// ScanTest: windows set by descriptor, the scan, buffer status, page status and image information,
// and image reads by chunk up to a whole side.
#include "ScanFixture.h"

namespace sim_tests {

// Builds known side images and window descriptors, and sends the commands of a scan through
// Host(), handing back decoded fields. A test sets windows first, then calls Scan, then asks for
// buffer status and reads sides, because a scan without windows is refused. The descriptors are
// made here and framed by SetWindow behind an 8-byte header. Helpers that can meet CHECK CONDITION
// fetch the sense at once, since the next command would drop it.
Bytes SideImage(BYTE sheet, bool back, DWORD size) {
    Bytes image(size);
    for (DWORD i = 0; i < size; ++i) {
        // The cast keeps the value modulo 256: sheet 1, back, i = 3 gives 64 + 32 + 21 = 117.
        // Sheet 4 therefore looks like sheet 0.
        image[i] = static_cast<BYTE>(sheet * 64 + (back ? 32 : 0) + i * 7);
    }
    return image;
}

Bytes Descriptor(BYTE id, DWORD blockLength, const std::map<std::size_t, BYTE>& bytes) {
    // Filled at the full 84 bytes so that overrides may name offsets up to 83; the resize at the
    // end then cuts a 66-byte descriptor, dropping overrides from offset 66 on.
    Bytes descriptor(84, 0);
    descriptor[0] = id;
    sim::Put16(&descriptor[2], kResolution);
    sim::Put16(&descriptor[4], kResolution);
    // Multiplied before dividing to stay exact in integers: 16 * 1200 / 200 = 96, and 4 lines
    // become 24.
    sim::Put32(&descriptor[14], kPixels * 1200 / kResolution);
    sim::Put32(&descriptor[18], kLines * 1200 / kResolution);
    descriptor[25] = 2;
    descriptor[26] = 8;
    for (const auto& [offset, value] : bytes) {
        descriptor[offset] = value;
    }
    descriptor.resize(blockLength);
    return descriptor;
}

BYTE ScanTest::SetWindow(BYTE id, const std::map<std::size_t, BYTE>& bytes) {
    const DWORD blockLength = Scanner().GetIdentity().HasSrgb() ? 84 : 66;
    Bytes data(8, 0);
    sim::Put16(&data[6], static_cast<WORD>(blockLength));
    const Bytes descriptor = Descriptor(id, blockLength, bytes);
    data.insert(data.end(), descriptor.begin(), descriptor.end());
    // The parameter list is 8 + 84 = 92 or 8 + 66 = 74 bytes, so its length fits in CDB byte 8
    // alone.
    return Host().Command({0x24, 0, 0, 0, 0, 0, 0, 0, static_cast<BYTE>(data.size()), 0}, data).status;
}

void ScanTest::SetWindows(std::initializer_list<BYTE> ids, const std::map<std::size_t, BYTE>& bytes) {
    // A failed ASSERT leaves only this helper; the calling test runs on.
    ASSERT_EQ(Host().Command({0x24, 0, 0, 0, 0, 0, 0, 0, 0, 0}).status, 0x00);
    for (BYTE id : ids) {
        ASSERT_EQ(SetWindow(id, bytes), 0x00);
    }
}

BYTE ScanTest::Scan() {
    return Host().Command({0x1B, 0, 0, 0, 0, 0}).status;
}

std::optional<std::pair<DWORD, BYTE>> ScanTest::BufferStatus() {
    const Answer answer = Host().Command(Cdb10(0x34, 0, 12), {}, 12);
    if (answer.status != 0x00) {
        lastSense = Host().RequestSense();
        return std::nullopt;
    }
    EXPECT_EQ(answer.data.size(), 12u);
    return std::make_pair(sim::Get24(&answer.data[9]), answer.data[4]);
}

Bytes ScanTest::PageStatus(BYTE page, BYTE window) {
    const Answer answer = Host().Command(Cdb10(0x28, 0x96, 6, page, window), {}, 6);
    EXPECT_EQ(answer.status, 0x00);
    return answer.data;
}

std::pair<DWORD, DWORD> ScanTest::PageImageInfo(BYTE window) {
    const Answer answer = Host().Command(Cdb10(0x28, 0x80, 16, 0, window), {}, 16);
    EXPECT_EQ(answer.status, 0x00);
    if (answer.data.size() < 8) {
        return {0, 0};
    }
    return {sim::Get32(&answer.data[0]), sim::Get32(&answer.data[4])};
}

ImageRead ScanTest::ReadImage(BYTE page, BYTE window, DWORD count) {
    ImageRead read;
    read.answer = Host().Command(Cdb10(0x28, 0x00, count, page, window), {}, count);
    if (read.answer.status == 0x02) {
        read.sense = Host().RequestSense();
    }
    return read;
}

Bytes ScanTest::ReadSide(BYTE page, BYTE window, DWORD chunk) {
    Bytes side;
    // The bound ends the loop with a failure when no read reports EOM.
    for (int pass = 0; pass < 1000; ++pass) {
        const ImageRead read = ReadImage(page, window, chunk);
        EXPECT_TRUE(read.answer.complete);
        side.insert(side.end(), read.answer.data.begin(), read.answer.data.end());
        if (read.Eom()) {
            EXPECT_EQ(read.Residue(), chunk - read.answer.data.size());
            return side;
        }
        EXPECT_EQ(read.answer.status, 0x00) << "read " << pass;
    }
    ADD_FAILURE() << "no end of side";
    return side;
}

} // namespace sim_tests
