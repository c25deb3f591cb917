// Scan preparation against the simulated scanner: the commands of a job's start in their order,
// the windows of each side, the gamma download, the background line, the ready wait's time-out.
#include <algorithm>
#include <future>
#include <thread>

#include "ScanJobFixture.h"
#include "platform/kernel32/clock.h"
#include "testing/platform/RealTimeWait.h"
#include "testing/platform/SteppedClock.h"

namespace lld_core_tests {
namespace {

// The commands from the first TEST UNIT READY to SCAN, without the buffer and page reads after.
std::vector<std::string> PreparationCommands(const std::vector<sim::CommandRecord>& commands) {
    std::vector<std::string> names;
    for (const sim::CommandRecord& command : commands) {
        std::string name = command.name;
        if (name == "SET WINDOW" || name == "READ page image information") {
            char window[8];
            std::snprintf(window, sizeof(window), " %02X",
                          name == "SET WINDOW" ? command.dataOut.at(8) : command.cdb[5]);
            name += window;
        }
        names.push_back(name);
        if (command.name == "SCAN") {
            break;
        }
    }
    return names;
}

TEST_F(ScanJobTest, FrontOnlyJobSendsItsCommandsInOrderAndNoBackWindow) {
    auto lld = OpenForScan({});
    LoadSheets(*lld, 1);
    ClearTranscript();
    ASSERT_EQ(ReadChunk(*lld, 1 << 20).lCode, LLD_SUCCESS);
    const std::vector<std::string> names = PreparationCommands(scanner->GetTranscript().Commands());
    std::vector<std::string> withoutGamma;
    std::copy_if(names.begin(), names.end(), std::back_inserter(withoutGamma),
                 [](const std::string& name) { return name != "SEND gamma"; });
    const std::vector<std::string> expected = {"TEST UNIT READY",      "SET WINDOW empty",
                                               "SET WINDOW empty",     "READ support information",
                                               "SET WINDOW 00",        "READ page image information 00",
                                               "READ document status", "SCAN"};
    EXPECT_EQ(withoutGamma, expected);
}

TEST_F(ScanJobTest, DuplexJobSetsTheBackWindowAfterTheFront) {
    ScanSettingsChoice choice;
    choice.sides = Sides::Duplex;
    auto lld = OpenForScan(choice);
    LoadSheets(*lld, 1);
    ClearTranscript();
    ASSERT_EQ(ReadChunk(*lld, 1 << 20).lCode, LLD_SUCCESS);
    const std::vector<std::string> names = PreparationCommands(scanner->GetTranscript().Commands());
    const auto at = [&](const char* pszName) {
        return std::find(names.begin(), names.end(), pszName) - names.begin();
    };
    EXPECT_LT(at("SET WINDOW 00"), at("READ page image information 00"));
    EXPECT_LT(at("READ page image information 00"), at("SET WINDOW 80"));
    EXPECT_LT(at("SET WINDOW 80"), at("READ page image information 80"));
    EXPECT_LT(at("READ page image information 80"), at("SCAN"));
}

// The tables each bit depth sends: front (type 03h) then back (05h), with the qualifiers of the
// depth; GammaApplied says whether what was sent changes any value.
TEST_F(ScanJobTest, GammaTablesFollowTheBitDepth) {
    struct Case {
        const char16_t* pszStream;
        std::vector<BYTE> qualifiers;
    };
    const Case cases[] = {{u"Color", {1, 2, 3}}, {u"Gray", {4}}, {u"Mono", {0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pszStream, c.pszStream + std::char_traits<char16_t>::length(c.pszStream)));
        ScanSettingsChoice choice;
        choice.sides = Sides::Duplex;
        choice.strStream = c.pszStream;
        auto lld = OpenForScan(choice);
        LoadSheets(*lld, 1);
        ClearTranscript();
        const Chunk chunk = ReadChunk(*lld, 1 << 20);
        ASSERT_EQ(chunk.lCode, LLD_SUCCESS);
        if (lld->FrontWindow().byGammaCorrection != 0x80) {
            EXPECT_EQ(ElementText(chunk.strMeta, u"GammaApplied"), u"1");
            continue;
        }
        std::vector<BYTE> qualifiers[2];
        bool bIdentity = true;
        for (const sim::CommandRecord& command : scanner->GetTranscript().Commands()) {
            if (command.name != "SEND gamma") {
                continue;
            }
            qualifiers[command.cdb[2] == 0x05 ? 1 : 0].push_back(command.cdb[5]);
            for (std::size_t i = 0; i < 256 && 10 + i < command.dataOut.size(); ++i) {
                bIdentity = bIdentity && command.dataOut[10 + i] == i;
            }
        }
        EXPECT_EQ(qualifiers[0], c.qualifiers);
        EXPECT_EQ(qualifiers[1], c.qualifiers);
        EXPECT_EQ(ElementText(chunk.strMeta, u"GammaApplied"), bIdentity ? u"0" : u"1");
    }
}

// Two lines of the model's full width (8500/1000 inch at 200 dpi: 1696 pixels), front then back.
TEST_F(ScanJobTest, BackgroundLineHasTheFullWidthOfTheComposition) {
    struct Case {
        const char16_t* pszStream;
        SIZE_T stLine;
    };
    for (const Case& c : {Case{u"Color", 5088}, Case{u"Gray", 1696}, Case{u"Mono", 212}}) {
        ScanSettingsChoice choice;
        choice.strStream = c.pszStream;
        auto lld = OpenForScan(choice);
        LoadSheets(*lld, 1);
        std::vector<BYTE> background(20000);
        SIZE_T stSize = background.size();
        CComBSTR bstrMeta;
        // Nothing to hand out before the first chunk.
        EXPECT_EQ(lld->GetBackgroundData(background.data(), &stSize, &bstrMeta), 0x8007);
        const Chunk chunk = ReadChunk(*lld, 1 << 20);
        ASSERT_EQ(chunk.lCode, LLD_SUCCESS);
        stSize = background.size();
        ASSERT_EQ(lld->GetBackgroundData(background.data(), &stSize, &bstrMeta), LLD_SUCCESS);
        EXPECT_EQ(stSize, 2 * c.stLine);
        // The device reports both backgrounds: each half is its fill byte throughout.
        EXPECT_TRUE(std::all_of(background.begin(), background.begin() + c.stLine,
                                [&](BYTE b) { return b == background[0]; }));
        EXPECT_TRUE(std::all_of(background.begin() + c.stLine, background.begin() + 2 * c.stLine,
                                [&](BYTE b) { return b == background[c.stLine]; }));
        EXPECT_EQ(std::u16string(bstrMeta.m_str, SysStringLen(bstrMeta)), chunk.strMeta);
    }
}

// The ready wait and the device's becoming-ready period run on one stopped clock: the wait's 100 s
// pass in one step once the driver is asking, and the device, ready only after 300 s, answers
// "becoming ready" to every question however long each takes on a loaded machine.
TEST_F(ScanJobTest, ScannerThatStaysBecomingReadyTimesOut) {
    auto lld = OpenForScan({});
    LoadSheets(*lld, 1);
    platform_tests::SteppedClock clock;
    scanner->Sense().SetBecomingReadyFor(300000);
    ClearTranscript();
    const DWORD dwStart = GetTickCount();
    std::promise<Chunk> read;
    std::future<Chunk> chunkRead = read.get_future();
    std::thread reader([&] { read.set_value(ReadChunk(*lld, 1 << 20)); });
    const bool asking = platform_tests::WaitUntil([&] {
        const std::vector<std::string> names = scanner->GetTranscript().CommandNames();
        return std::count(names.begin(), names.end(), "TEST UNIT READY") >= 2;
    });
    EXPECT_TRUE(asking) << "the driver never waited for the device";
    clock.Advance(100001);
    // Whatever the driver waits for after its time-out passes in further short steps, which stay
    // well short of the device's ready time.
    const bool ended = clock.AdvanceUntil(
        [&] { return chunkRead.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 100, 1000);
    if (!ended) {
        clock.Advance(300000); // let the device become ready, so the reader ends
    }
    reader.join();
    ASSERT_TRUE(ended);
    const Chunk chunk = chunkRead.get();
    EXPECT_EQ(chunk.lCode, 0x8001);
    EXPECT_EQ(chunk.dwBoundary, kBoundaryJobEnd);
    EXPECT_GE(GetTickCount() - dwStart, 100000u);
    EXPECT_EQ(scanner->Scan().ScanCommands(), 0u);
}

} // namespace
} // namespace lld_core_tests
