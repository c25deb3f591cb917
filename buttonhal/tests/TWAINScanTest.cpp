// Whole scan jobs against the test data source: the pages in order, the page wait, the reads
// of whole lines and the ends of a page and of the job.
#include <gtest/gtest.h>

#include <string>

#include "buttonhal/tests/ScanJobFixture.h"
#include "platform/kernel32/clock.h"
#include "platform/user32/messages.h"
#include "testing/platform/FastClock.h"

namespace buttonhal_tests {
namespace {

class TWAINScan : public ScanJobTest {};

TEST_F(TWAINScan, DuplexJobDeliversEveryPageInOrderWithPageAndSide) {
    Configure("Sheets=2\n");
    CTWAINwrap wrap;
    ASSERT_EQ(Open(wrap), 0u);
    _PLSCANINFO info = Record(PLSCANMODE_COLOR, 37, 11, true);
    // Three and a half lines at a time: only whole lines travel.
    const ScannedJob job = RunJob(wrap, info, 3 * 112 + 56);
    ASSERT_EQ(job.status, 0u);
    ASSERT_EQ(job.pages.size(), 4u);
    const std::pair<int, int> order[] = {{1, 0}, {1, 1}, {2, 0}, {2, 1}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const ScannedPage& page = job.pages[i];
        EXPECT_EQ(page.pagesScanned, order[i].first);
        EXPECT_EQ(page.activeSide, order[i].second);
        EXPECT_EQ(page.widthBytes, 112);
        EXPECT_EQ(page.linesScanned, 11);
        EXPECT_EQ(page.bytes, ExpectedPage(static_cast<uint32_t>(order[i].first),
                                           static_cast<uint32_t>(order[i].second), 37, 11, 24));
    }
    EXPECT_TRUE(job.feederEmpty);
}

} // namespace
} // namespace buttonhal_tests

namespace buttonhal_tests {
namespace {

// Each pixel layout arrives in its sample order: colour as red, green, blue (16-bit samples kept
// whole at 48 bits), grey and black and white as they are; a compressed page is not reordered.
TEST_F(TWAINScan, EveryPixelLayoutArrivesInItsSampleOrder) {
    const struct {
        const char* job;
        int32_t dataType;
        int32_t compression;
        uint32_t pixelBits;
        int32_t resultType;
        bool reordered;
    } cases[] = {
        {"", PLSCANMODE_BITONAL, 0, 1, PLSCANMODE_BITONAL, true},
        {"", PLSCANMODE_GREY, 0, 8, PLSCANMODE_GREY, true},
        {"BitDepth=16\n", PLSCANMODE_GREY16, 0, 16, PLSCANMODE_GREY16, true},
        {"", PLSCANMODE_COLOR, 0, 24, PLSCANMODE_COLOR, true},
        {"BitDepth=16\n", PLSCANMODE_COLOR48, 0, 48, PLSCANMODE_COLOR48, true},
        {"", PLSCANMODE_COLOR, 1, 24, PLSCANMODE_COLOR, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pixelBits << " bits, compression " << c.compression);
        Configure(c.job);
        CTWAINwrap wrap;
        ASSERT_EQ(Open(wrap), 0u);
        _PLSCANINFO info = Record(c.dataType, 29, 5, false);
        info.Compression = c.compression;
        const ScannedJob job = RunJob(wrap, info, 4096);
        ASSERT_EQ(job.status, 0u);
        ASSERT_EQ(job.pages.size(), 1u);
        EXPECT_EQ(info.DataType, c.resultType);
        EXPECT_EQ(info.PixelBits, static_cast<int32_t>(c.pixelBits));
        std::vector<uint8_t> expected = ExpectedPage(1, 0, 29, 5, c.pixelBits);
        if (!c.reordered) {
            for (size_t line = 0; line < 5; ++line) {
                for (size_t x = 0; x < 29; ++x) {
                    std::swap(expected[line * static_cast<size_t>(info.WidthBytes) + 3 * x],
                              expected[line * static_cast<size_t>(info.WidthBytes) + 3 * x + 2]);
                }
            }
        }
        EXPECT_EQ(job.pages[0].bytes, expected);
    }
}

TEST_F(TWAINScan, ThePageWaitSeesEveryWayTheDataSourceSignals) {
    // "thread": signalled from the data source's own thread, with no message posted. The wait
    // used to look at the event only after a message and cancelled after 30 idle seconds.
    for (const char* job : {"Signal=message\n", "Signal=message\nSignalDat=callback\n", "Signal=thread\n",
                            "Signal=thread\nSignalDat=callback\n"}) {
        SCOPED_TRACE(job);
        platform_tests::FastClock fast(100);
        Configure(job);
        CTWAINwrap wrap;
        ASSERT_EQ(Open(wrap), 0u);
        _PLSCANINFO info = Record(PLSCANMODE_GREY, 16, 4, false);
        const ScannedJob scanned = RunJob(wrap, info, 4096);
        EXPECT_EQ(scanned.status, 0u);
        ASSERT_EQ(scanned.pages.size(), 1u);
        EXPECT_EQ(scanned.pages[0].bytes, ExpectedPage(1, 0, 16, 4, 8));
    }
}

TEST_F(TWAINScan, APageThatNeverComesOrAClosingRequestCancels) {
    for (const char* job :
         {"Signal=none\n", "ReadyMessage=closedsreq\n", "Signal=thread\nReadyMessage=closedsreq\n"}) {
        SCOPED_TRACE(job);
        platform_tests::FastClock fast(1000);
        Configure(job);
        CTWAINwrap wrap;
        ASSERT_EQ(Open(wrap), 0u);
        _PLSCANINFO info = Record(PLSCANMODE_GREY, 16, 4, false);
        ASSERT_EQ(wrap.Config(&info), 0u);
        const DWORD before = GetTickCount();
        EXPECT_EQ(wrap.Start(&info), PLHARDWARE_STATUS_USERCANCEL);
        if (std::string(job) == "Signal=none\n") {
            EXPECT_GE(GetTickCount() - before, 30000u);
        }
        EXPECT_EQ(wrap.Cancel(), 0u);
    }
}

TEST_F(TWAINScan, AQuitMessageEndsTheWaitAndTheImageInformationFails) {
    Configure("Signal=none\n");
    CTWAINwrap wrap;
    ASSERT_EQ(Open(wrap), 0u);
    _PLSCANINFO info = Record(PLSCANMODE_GREY, 16, 4, false);
    ASSERT_EQ(wrap.Config(&info), 0u);
    PostQuitMessage(0);
    EXPECT_EQ(wrap.Start(&info), PLHARDWARE_STATUS_FAIL);
    EXPECT_TRUE(Contains(Transcript(), "0001 0006 0001")) << "the memory set-up is still asked";
}

TEST_F(TWAINScan, ReadsTakeWholeLinesAndNothingAfterThePagesEnd) {
    CTWAINwrap wrap;
    ASSERT_EQ(Open(wrap), 0u);
    _PLSCANINFO info = Record(PLSCANMODE_GREY, 16, 2, false);
    ASSERT_EQ(wrap.Config(&info), 0u);
    ASSERT_EQ(wrap.Start(&info), 0u);
    uint8_t buffer[64] = {};
    uint32_t status = 1;
    bool endOfPage = true;
    // Less than a line asks for nothing, which this data source refuses.
    EXPECT_EQ(wrap.Read(&info, buffer, 15, &status, &endOfPage), 0u);
    EXPECT_TRUE(Contains(Transcript(), "0002 0103 0001 len=0 -> 1/10"));
    EXPECT_EQ(status, PLHARDWARE_STATUS_FAIL);
    EXPECT_FALSE(endOfPage);
    EXPECT_EQ(wrap.Read(&info, buffer, sizeof(buffer), &status, &endOfPage), 32u);
    EXPECT_TRUE(endOfPage);
    const size_t mark = Transcript().size();
    EXPECT_EQ(wrap.Read(&info, buffer, sizeof(buffer), &status, &endOfPage), 0u);
    EXPECT_TRUE(endOfPage);
    EXPECT_EQ(Transcript().size(), mark) << "the data source is not asked again";
}

// A data source that does not know its page's length before the end (-1) delivers the whole
// page: the reads go on until it says the transfer is done.
TEST_F(TWAINScan, APageOfUnknownLengthIsReadToTheTransfersEnd) {
    Configure("Sheets=2\nLengthUnknown=1\n");
    CTWAINwrap wrap;
    ASSERT_EQ(Open(wrap), 0u);
    _PLSCANINFO info = Record(PLSCANMODE_GREY, 16, 9, true);
    // Two lines at a time: the page ends after its fifth read.
    const ScannedJob job = RunJob(wrap, info, 2 * 16);
    ASSERT_EQ(job.status, 0u);
    ASSERT_EQ(job.pages.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(job.pages[i].lines, -1);
        EXPECT_EQ(job.pages[i].linesScanned, 9);
        EXPECT_EQ(job.pages[i].bytes,
                  ExpectedPage(static_cast<uint32_t>(i / 2 + 1), static_cast<uint32_t>(i % 2), 16, 9, 8));
    }
}

// A line width of 0 cannot hold a line: the read fails without asking the data source.
TEST_F(TWAINScan, AReadWithALineWidthOfZeroFails) {
    CTWAINwrap wrap;
    ASSERT_EQ(Open(wrap), 0u);
    _PLSCANINFO info = Record(PLSCANMODE_GREY, 16, 2, false);
    ASSERT_EQ(wrap.Config(&info), 0u);
    ASSERT_EQ(wrap.Start(&info), 0u);
    info.WidthBytes = 0;
    const size_t mark = Transcript().size();
    uint8_t buffer[64] = {};
    uint32_t status = 0;
    bool endOfPage = true;
    EXPECT_EQ(wrap.Read(&info, buffer, sizeof(buffer), &status, &endOfPage), 0u);
    EXPECT_EQ(status, PLHARDWARE_STATUS_FAIL);
    EXPECT_FALSE(endOfPage);
    EXPECT_EQ(Transcript().size(), mark);
}

// 65537 lines of 65536 bytes are 2^32 + 65536 bytes: counted in 32 bits the page ended after its
// first line.
TEST_F(TWAINScan, APageOfMoreThanFourGigabytesIsNotCutShort) {
    Configure("Width=65536\nLines=65537\n");
    CTWAINwrap wrap;
    ASSERT_EQ(Open(wrap), 0u);
    _PLSCANINFO info = Record(PLSCANMODE_GREY, 65536, 65537, false);
    ASSERT_EQ(wrap.Config(&info), 0u);
    ASSERT_EQ(wrap.Start(&info), 0u);
    ASSERT_EQ(info.WidthBytes, 65536);
    ASSERT_EQ(info.Lines, 65537);
    std::vector<uint8_t> buffer(65536);
    uint32_t status = 0;
    bool endOfPage = false;
    for (int line = 0; line < 3; ++line) {
        ASSERT_EQ(wrap.Read(&info, buffer.data(), 65536, &status, &endOfPage), 65536u) << line;
        ASSERT_FALSE(endOfPage) << line;
        EXPECT_EQ(info.LinesScanned, line + 1);
    }
    EXPECT_EQ(wrap.Cancel(), 0u);
}

TEST_F(TWAINScan, TheEndOfTheJobIsKnownWithoutAskingTheDataSource) {
    Configure("Sheets=1\nPendingUnknown=1\n");
    CTWAINwrap wrap;
    ASSERT_EQ(Open(wrap), 0u);
    EXPECT_EQ(wrap.GetADFStatus(), PLHARDWARE_STATUS_ADF_PAGE)
        << "asked before the job: the feeder is loaded";
    _PLSCANINFO info = Record(PLSCANMODE_GREY, 16, 4, true);
    const ScannedJob job = RunJob(wrap, info, 4096);
    ASSERT_EQ(job.status, 0u);
    ASSERT_EQ(job.pages.size(), 2u) << "front and back, the count unknown while the back remains";
    EXPECT_TRUE(job.feederEmpty);
    const size_t mark = Transcript().size();
    EXPECT_EQ(wrap.GetADFStatus(), PLHARDWARE_STATUS_ADF_EMPTY);
    EXPECT_EQ(Transcript().size(), mark);
}

TEST_F(TWAINScan, ARefusedPageReportsItsConditionAndTheDocumentSkew) {
    Configure("Fail=2,0x103,1,*,1,0x8000\n");
    CTWAINwrap wrap;
    ASSERT_EQ(Open(wrap), 0u);
    _PLSCANINFO info = Record(PLSCANMODE_GREY, 16, 4, false);
    const ScannedJob job = RunJob(wrap, info, 4096);
    EXPECT_EQ(job.status, PLHARDWARE_STATUS_DOCSKEW);
    ASSERT_EQ(job.pages.size(), 1u);
    EXPECT_TRUE(job.pages[0].bytes.empty()) << "a failed read delivers nothing";
    EXPECT_EQ(wrap.Finish(&info), PLHARDWARE_STATUS_OK);
    EXPECT_EQ(info.Value, 0) << "the job did not end cleanly";
}

// A custom message that the data source throws on closes it and forgets the identity: every
// later call fails until Close.
TEST_F(TWAINScan, ACustomMessageThatThrowsAbandonsTheSession) {
    Configure("Fail=1,9,0x8002,*,throw,0\n");
    CTWAINwrap wrap;
    ASSERT_EQ(Open(wrap), 0u);
    _PLSCANINFO info = Record(PLSCANMODE_GREY, 16, 4, false);
    ASSERT_EQ(wrap.Config(&info), 0u);
    EXPECT_EQ(wrap.Start(&info), PLHARDWARE_STATUS_FAIL);
    EXPECT_EQ(Transcript().back(), "0001 0003 0402 -> 0/0");
    EXPECT_EQ(wrap.Config(&info), PLHARDWARE_STATUS_FAIL);
    EXPECT_EQ(wrap.Close(&info), 0u);
    EXPECT_EQ(wrap.Config(&info), PLHARDWARE_STATUS_FAIL);
}

} // namespace
} // namespace buttonhal_tests
