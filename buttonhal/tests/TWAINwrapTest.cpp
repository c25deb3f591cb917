// The wrapper's own edges: what each answer of the data source becomes once the session has
// composed it with the data source's status, a second open, and a wrapper without a session.
#include <gtest/gtest.h>

#include <string>

#include "buttonhal/TWAINwrap.h"
#include "buttonhal/tests/ScanJobFixture.h"
#include "interfaces/Twain.h"

namespace buttonhal_tests {
namespace {

class TWAINwrapAnswers : public ScanJobTest {};

// The data source answers the configuration's first strict step (the transfer count) with a
// return code and the condition code its status reports; the configuration ends with the status
// the composed result maps to.
TEST_F(TWAINwrapAnswers, EachReturnAndConditionCodeGivesItsStatus) {
    const struct {
        unsigned returnCode;
        unsigned conditionCode;
        uint32_t status;
    } cases[] = {
        // A set the data source merely adjusted: its condition code is no failure.
        {TWRC_CHECKSTATUS, TWCC_BADVALUE, PLHARDWARE_STATUS_OK},
        {TWRC_CHECKSTATUS, TWCC_SUCCESS, PLHARDWARE_STATUS_OK},
        // A failure whose status says nothing went wrong.
        {TWRC_FAILURE, TWCC_SUCCESS, PLHARDWARE_STATUS_OK},
        {TWRC_CANCEL, TWCC_SUCCESS, PLHARDWARE_STATUS_USERCANCEL},
        {TWRC_FAILURE, TWCC_NODS, PLHARDWARE_STATUS_OUT_OF_MEMORY},
        {TWRC_FAILURE, TWCC_LOWMEMORY, PLHARDWARE_STATUS_FAIL},
        {TWRC_FAILURE, TWCC_MAXCONNECTIONS, PLHARDWARE_STATUS_DRIVERBUSY},
        {TWRC_FAILURE, TWCC_PAPERJAM, PLHARDWARE_STATUS_PAPERJAM},
        {TWRC_FAILURE, TWCC_PAPERDOUBLEFEED, PLHARDWARE_STATUS_DOUBLE_FEED},
        {TWRC_FAILURE, TWCC_CHECKDEVICEONLINE, PLHARDWARE_STATUS_NOTFOUND},
        {TWRC_FAILURE, TWCC_INTERLOCK, PLHARDWARE_STATUS_LIDOPEN},
        {TWRC_FAILURE, TWCC_NOMEDIA, PLHARDWARE_STATUS_ADF_EMPTY},
        {TWRC_FAILURE, 0x8000, PLHARDWARE_STATUS_DOCSKEW},
        {TWRC_FAILURE, 0x8001, PLHARDWARE_STATUS_SHIPLOCK},
        {TWRC_FAILURE, 0x8002, PLHARDWARE_STATUS_BLANK_PAGE},
        {TWRC_FAILURE, TWCC_BADCAP, PLHARDWARE_STATUS_FAIL},
        // Return codes that answer no set.
        {TWRC_DSEVENT, TWCC_SUCCESS, PLHARDWARE_STATUS_FAIL},
        {TWRC_NOTDSEVENT, TWCC_SUCCESS, PLHARDWARE_STATUS_FAIL},
        {TWRC_ENDOFLIST, TWCC_SUCCESS, PLHARDWARE_STATUS_FAIL},
    };
    for (const auto& c : cases) {
        const std::string job = "Fail=1,1,6,0x0001," + std::to_string(c.returnCode) + "," +
                                std::to_string(c.conditionCode) + "\n";
        SCOPED_TRACE(job);
        Configure(job);
        CTWAINwrap wrap;
        ASSERT_EQ(Open(wrap), 0u);
        _PLSCANINFO info = Record(PLSCANMODE_GREY, 170, 220, false);
        info.Compression = 1;
        EXPECT_EQ(wrap.Config(&info), c.status);
    }
    // A data source that throws.
    Configure("Fail=1,1,6,0x0001,throw,0\n");
    CTWAINwrap wrap;
    ASSERT_EQ(Open(wrap), 0u);
    _PLSCANINFO info = Record(PLSCANMODE_GREY, 170, 220, false);
    EXPECT_EQ(wrap.Config(&info), PLHARDWARE_STATUS_FAIL);
}

// Opened twice without a close, the wrapper closes its first session's data source before it
// opens the next, and the job then runs on the one session left.
TEST_F(TWAINwrapAnswers, ASecondOpenClosesTheFirstSession) {
    CTWAINwrap wrap;
    ASSERT_EQ(Open(wrap), 0u);
    const size_t mark = Transcript().size();
    ASSERT_EQ(Open(wrap), 0u);
    const std::vector<std::string> lines = TranscriptFrom(mark);
    size_t closed = lines.size();
    size_t opened = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("0001 0003 0402", 0) == 0 && closed == lines.size()) {
            closed = i;
        }
        if (lines[i].rfind("0001 0003 0401", 0) == 0 && opened == lines.size()) {
            opened = i;
        }
    }
    EXPECT_LT(closed, opened) << "the first data source is closed before the second opens";
    _PLSCANINFO info = Record(PLSCANMODE_GREY, 16, 3, false);
    const ScannedJob job = RunJob(wrap, info, 4096);
    EXPECT_EQ(job.status, 0u);
    ASSERT_EQ(job.pages.size(), 1u);
    EXPECT_EQ(job.pages[0].bytes, ExpectedPage(1, 0, 16, 3, 8));
    EXPECT_EQ(wrap.Close(&info), 0u);
    EXPECT_EQ(wrap.Close(&info), 0u) << "closed once, nothing is left to close";
}

TEST(TWAINwrapWithoutSession, AnswersFailure) {
    CTWAINwrap wrap;
    _PLSCANINFO info{};
    info.Xresolution = info.Yresolution = 200;
    EXPECT_EQ(wrap.Config(&info), PLHARDWARE_STATUS_FAIL);
    EXPECT_EQ(wrap.Start(&info), PLHARDWARE_STATUS_FAIL);
    EXPECT_EQ(wrap.Finish(&info), PLHARDWARE_STATUS_FAIL);
    EXPECT_EQ(wrap.GetADFStatus(), PLHARDWARE_STATUS_FAIL);
    uint8_t buffer[16] = {};
    uint32_t status = 0;
    bool endOfPage = true;
    EXPECT_EQ(wrap.Read(&info, buffer, sizeof(buffer), &status, &endOfPage), 0u);
    EXPECT_TRUE(endOfPage) << "no page was started";
    EXPECT_EQ(wrap.Close(&info), 0u);
    EXPECT_EQ(wrap.Cancel(), 0u);
    EXPECT_EQ(wrap.GetADFStatus(), PLHARDWARE_STATUS_ADF_EMPTY) << "a cancelled job has ended";
}

} // namespace
} // namespace buttonhal_tests
