#include <gtest/gtest.h>

#include "buttonhal/TWAINSessionResult.h"
#include "buttonhal/TWAINwrap.h"

namespace {

TEST(MapTWAINResult, ReturnAndConditionCodesGiveTheirStatus) {
    CTWAINwrap wrap;
    const struct {
        uint32_t result;
        uint32_t status;
    } cases[] = {
        {0, PLHARDWARE_STATUS_OK},
        {TWRC_CHECKSTATUS, PLHARDWARE_STATUS_OK},
        {TWRC_XFERDONE, PLHARDWARE_STATUS_OK},
        {TWRC_CANCEL, PLHARDWARE_STATUS_USERCANCEL},
        {TWAINFailure(TWCC_NODS), PLHARDWARE_STATUS_OUT_OF_MEMORY},
        {TWAINFailure(TWCC_LOWMEMORY), PLHARDWARE_STATUS_FAIL},
        {TWAINFailure(TWCC_MAXCONNECTIONS), PLHARDWARE_STATUS_DRIVERBUSY},
        {TWAINFailure(TWCC_PAPERJAM), PLHARDWARE_STATUS_PAPERJAM},
        {TWAINFailure(TWCC_PAPERDOUBLEFEED), PLHARDWARE_STATUS_DOUBLE_FEED},
        {TWAINFailure(TWCC_CHECKDEVICEONLINE), PLHARDWARE_STATUS_NOTFOUND},
        {TWAINFailure(TWCC_INTERLOCK), PLHARDWARE_STATUS_LIDOPEN},
        {TWAINFailure(TWCC_NOMEDIA), PLHARDWARE_STATUS_ADF_EMPTY},
        {TWAINFailure(0x8000), PLHARDWARE_STATUS_DOCSKEW},
        {TWAINFailure(0x8001), PLHARDWARE_STATUS_SHIPLOCK},
        {TWAINFailure(0x8002), PLHARDWARE_STATUS_BLANK_PAGE},
        {TWAINFailure(0), PLHARDWARE_STATUS_FAIL},
        {kSessionBummer, PLHARDWARE_STATUS_FAIL},
        {TWRC_DSEVENT, PLHARDWARE_STATUS_FAIL},
        {TWRC_NOTDSEVENT, PLHARDWARE_STATUS_FAIL},
        {TWRC_ENDOFLIST, PLHARDWARE_STATUS_FAIL},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wrap.MapTWAINResult(c.result), c.status) << std::hex << c.result;
    }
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
