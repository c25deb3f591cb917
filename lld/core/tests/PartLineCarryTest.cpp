// Data that trail the host come in short reads that end inside a line. The part line waits for
// the side's next chunk, in front of its bytes: every chunk of uncompressed data is whole lines
// and no larger than the caller's buffer, and the side comes out byte for byte, also when its data
// overrun the device's line count by part of a line (the cut at the side's end takes the overrun
// off, and nothing else). A side that the device ends through its sense hands out the part line
// it still held.
#include <atomic>
#include <chrono>
#include <climits>
#include <thread>

#include "CommandHold.h"
#include "ScanJobFixture.h"
#include "lld/core/read/BlockRead.h"
#include "platform/text/unicode.h"
#include "testing/platform/RealTimeWait.h"
#include "testing/platform/SteppedClock.h"

namespace lld_core_tests {
namespace {

struct CarryCase {
    const char* pszName;
    // Bytes the side's data hold beyond its lines.
    DWORD dwOverrun;
};

void PrintTo(const CarryCase& c, std::ostream* os) {
    *os << c.pszName;
}

class PartLineCarry : public ScanJobTest, public ::testing::WithParamInterface<CarryCase> {};

TEST_P(PartLineCarry, ChunksAreWholeLinesAndTheSideComesOutWhole) {
    const CarryCase& c = GetParam();
    Plug();
    ASSERT_TRUE(platform::DetachUsbBackend(path));
    auto hold = std::make_shared<CommandHold>(scanner);
    ASSERT_TRUE(platform::AttachUsbBackend(path, hold));
    auto lld = OpenPlugged({});
    const SideGeometry side = Geometry(*lld);
    ASSERT_GT(side.dwBytesPerLine, 37u);
    sim::Bytes data(side.Bytes() + c.dwOverrun);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = Pattern(1, 0, i);
    }
    sim::Sheet sheet = sim::MakeSheet(data);
    sheet.front.main.lines = side.dwLines;
    scanner->GetHopper().Load(sheet);
    // The data arrive at a byte a millisecond of a stopped clock, which the test moves on only
    // while it holds the driver's buffer query: each query finds 40 lines and 37 bytes more, so
    // the read that takes the last of them ends inside a line, 37 bytes further each time.
    const DWORD dwRound = 40 * side.dwBytesPerLine + 37;
    const SIZE_T stBuffer = 20 * side.dwBytesPerLine;
    scanner->Scan().SetArrivalRate(1);
    ClearTranscript();

    std::atomic<bool> bDone{false};
    std::vector<Chunk> chunks;
    {
        platform_tests::SteppedClock clock;
        hold->Arm({0x34});
        std::thread reader([&] {
            chunks = ReadJob(*lld, stBuffer);
            bDone = true;
        });
        for (int iRound = 0; iRound < 100 && !bDone.load(); ++iRound) {
            if (!platform_tests::WaitUntil(
                    [&] { return hold->WaitHeld(std::chrono::milliseconds(0)) || bDone.load(); })) {
                break;
            }
            clock.Advance(dwRound);
            hold->Arm({0x34});
            hold->Release();
        }
        // A job that did not end goes on with the clock running and nothing held, for the report.
        hold->Arm({0x34}, UINT_MAX);
        hold->Release();
        clock.Advance(1000000);
        reader.join();
    }
    ASSERT_TRUE(bDone.load());
    ASSERT_FALSE(chunks.empty());
    std::vector<BYTE> delivered;
    for (const Chunk& chunk : chunks) {
        EXPECT_EQ(chunk.lCode, LLD_SUCCESS);
        EXPECT_LE(chunk.bytes.size(), stBuffer);
        EXPECT_EQ(chunk.bytes.size() % side.dwBytesPerLine, 0u) << chunk.bytes.size();
        delivered.insert(delivered.end(), chunk.bytes.begin(), chunk.bytes.end());
    }
    EXPECT_EQ(chunks.back().dwBoundary, kBoundaryJobEnd);
    EXPECT_TRUE(delivered ==
                sim::Bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(side.Bytes())))
        << "delivered " << delivered.size() << " of " << side.Bytes();
    EXPECT_EQ(ElementText(chunks.back().strMeta, u"ImageSize"),
              platform::Utf8ToUtf16(std::to_string(side.Bytes())));
    // A read after a part line asks for the room the buffer has beside it.
    std::size_t stAfterPartLine = 0;
    for (const sim::CommandRecord& command : scanner->GetTranscript().Commands()) {
        if (command.name == "READ image") {
            EXPECT_LE(command.length, stBuffer);
            EXPECT_GT(command.length + side.dwBytesPerLine, stBuffer);
            stAfterPartLine += command.length < stBuffer ? 1 : 0;
        }
    }
    EXPECT_GT(stAfterPartLine, 0u) << "no read ended inside a line";
    EXPECT_TRUE(scanner->GetTranscript().Violations().empty());
}

INSTANTIATE_TEST_SUITE_P(Sides, PartLineCarry,
                         ::testing::Values(CarryCase{"WholeLines", 0}, CarryCase{"OverrunByAPartLine", 37}),
                         [](const ::testing::TestParamInfo<CarryCase>& param) {
                             return std::string(param.param.pszName);
                         });

} // namespace
} // namespace lld_core_tests
