// A scan job's configuration against the test data source: its rows in order, how refusals are
// taken, and the settings that depend on the record and its custom text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "buttonhal/QL8872Model.h"
#include "buttonhal/tests/ScanJobFixture.h"

namespace buttonhal_tests {
namespace {

class TWAINConfig : public ScanJobTest {
protected:
    // Opens, configures and answers the transcript lines of the configuration alone.
    std::vector<std::string> Configured(CTWAINwrap& wrap, _PLSCANINFO& info, uint32_t* pStatus) {
        EXPECT_EQ(Open(wrap), 0u);
        const size_t mark = Transcript().size();
        *pStatus = wrap.Config(&info);
        return TranscriptFrom(mark);
    }

    // The frame's edges from a layout line, "... frame=L,T,R,B -> ...".
    static std::vector<double> Frame(const std::vector<std::string>& lines) {
        for (const std::string& line : lines) {
            const size_t at = line.find("frame=");
            if (at == std::string::npos) {
                continue;
            }
            std::vector<double> edges;
            const char* p = line.c_str() + at + 6;
            for (int i = 0; i < 4; ++i) {
                char* end = nullptr;
                edges.push_back(std::strtod(p, &end));
                p = end + 1;
            }
            return edges;
        }
        return {};
    }
};

// Every step that a black-and-white feeder job with imprinter, double-feed detection and image
// processing switches on, in the order the configuration sends them.
TEST_F(TWAINConfig, SendsItsStepsInOrder) {
    CTWAINwrap wrap;
    _PLSCANINFO info = Record(PLSCANMODE_BITONAL, 1700, 2200, true);
    const char text[] =
        "BDR=3;Despeckle=1;AutoCrop=1;AutoDeskew=1;BlankPageRemoval=1;EdgeCleanup=1;RotateImage=2;"
        "FlipBackSide=1;ColorDropout=2";
    info.Value = reinterpret_cast<intptr_t>(text);
    info.Endorser = 1;
    info.AutoBack = 0x300;
    info.ScanDirection = 1;
    info.Compression = 4;
    info.Mirror = 1;
    uint32_t status = 1;
    const std::vector<std::string> lines = Configured(wrap, info, &status);
    EXPECT_EQ(status, 0u);
    const std::vector<std::string> expected = {
        "0001 0001 0A01 cap=1005 -> 0/0",          // 1 reset
        "0001 0001 0006 cap=100B one:6:0 -> 0/0",  // 2 indicators
        "0001 0001 0006 cap=0103 one:4:2 -> 0/0",  // 3 memory transfers
        "0001 0001 0001 cap=1002 -> 0/0",          // 4b feeder values
        "0001 0001 0006 cap=103B one:6:0 -> 0/0",  //    sense medium
        "0001 0001 0006 cap=1002 one:6:1 -> 0/0",  // 5 feeder
        "0001 0001 0006 cap=0001 one:1:-1 -> 0/0", // 6 every page
        "0001 0001 0006 cap=1013 one:6:1 -> 0/0",  // 7 duplex
        "0001 0001 0006 cap=0101 one:4:0 -> 0/0",  // 8 black and white
        "0001 0001 0006 cap=112C one:4:1 -> 0/0",  //   halftone
        "0001 0001 0006 cap=1109 one:9:\"Bayer\" -> 0/0",
        "0001 0001 0006 cap=1148 one:2:1 -> 0/0",   //   despeckle
        "0001 0001 0006 cap=1106 one:4:1 -> 0/0",   //   drop-out green
        "0001 0001 0006 cap=1123 one:7:127 -> 0/0", //   threshold
        "0001 0001 0006 cap=0101 one:4:0 -> 0/0",   // 9 pixel type
        "0001 0001 0006 cap=0100 one:4:0 -> 0/0",   // 10 compression
        "0001 0001 0006 cap=806C one:6:1 -> 0/0",   // 11 JPEG switch
        "0001 0001 0006 cap=1118 one:7:200 -> 0/0", // 12 resolution
        "0001 0001 0002 cap=1112 -> 0/0",           // 14 physical height
        "0002 0102 0006 frame=0,0,8.5,11 -> 0/0",   // 16 layout
        "0001 0001 0006 cap=8035 one:6:1 -> 0/0",   // 17 mirror
        "0001 0001 0006 cap=103F one:4:0 -> 0/0",   // 18a double feeds
        "0001 0001 0006 cap=1042 one:4:1 -> 0/0",
        "0001 0001 0006 cap=1007 one:6:0 -> 0/0", // 19 imprinter
        "0001 0001 0006 cap=8062 one:4:1 -> 0/0",
        "0001 0001 0006 cap=1150 one:6:1 -> 0/0", // 20 crop
        "0001 0001 0006 cap=1158 one:6:1 -> 0/0",
        "0001 0001 0006 cap=1151 one:6:1 -> 0/0",   // 21 deskew
        "0001 0001 0006 cap=1159 one:6:0 -> 0/0",   // 22 automatic colour
        "0001 0001 0006 cap=1134 one:2:-1 -> 0/0",  // 23 blank pages
        "0001 0001 0006 cap=8036 one:2:1 -> 0/0",   // 24 edge clean-up
        "0001 0001 0006 cap=1106 one:4:1 -> 0/0",   // 25 drop-out
        "0001 0001 0006 cap=1121 one:7:180 -> 0/0", // 26 rotation
        "0001 0001 0006 cap=807B one:6:1 -> 0/0",   // 27 flip the back
        "0001 0001 0006 cap=1101 one:7:0 -> 0/0",   // 28 brightness
        "0001 0001 0006 cap=1103 one:7:0 -> 0/0",   //    contrast
        "0001 0001 0006 cap=1002 one:6:1 -> 0/0",   // 32 feeder
    };
    EXPECT_EQ(lines, expected);
}

// Strict steps stop the configuration with their mapped condition; lenient steps pass over a
// refusal and stop only for a data source that threw.
TEST_F(TWAINConfig, StrictStepsStopAndLenientStepsGoOn) {
    const struct {
        const char* job;
        uint32_t status;
        const char* lastLine;
    } cases[] = {
        {"Fail=1,1,6,0x0001,1,20\n", PLHARDWARE_STATUS_PAPERJAM, "0001 0001 0006 cap=0001 one:1:-1 -> 1/20"},
        {"Fail=1,1,6,0x1118,1,10\n", PLHARDWARE_STATUS_FAIL, "0001 0001 0006 cap=1118 one:7:200 -> 1/10"},
        {"Fail=1,1,2,0x1112,1,13\n", PLHARDWARE_STATUS_FAIL, "0001 0001 0002 cap=1112 -> 1/13"},
        {"Fail=1,1,6,0x1002,1,10\n", PLHARDWARE_STATUS_OK, "0001 0001 0006 cap=1002 one:6:1 -> 1/10"},
        {"Fail=1,1,6,0x1151,1,13\n", PLHARDWARE_STATUS_OK, "0001 0001 0006 cap=1002 one:6:1 -> 0/0"},
        {"Fail=2,0x102,6,*,1,10\n", PLHARDWARE_STATUS_OK, "0001 0001 0006 cap=1002 one:6:1 -> 0/0"},
        {"Fail=1,1,6,0x1151,throw,0\n", PLHARDWARE_STATUS_FAIL, "0001 0001 0006 cap=1151 one:6:0 -> throw"},
        // The JPEG switch tolerates an unknown or badly timed capability, nothing else.
        {"Fail=1,1,6,0x806C,1,13\n", PLHARDWARE_STATUS_OK, "0001 0001 0006 cap=1002 one:6:1 -> 0/0"},
        {"Fail=1,1,6,0x806C,1,15\n", PLHARDWARE_STATUS_OK, "0001 0001 0006 cap=1002 one:6:1 -> 0/0"},
        {"Fail=1,1,6,0x806C,1,10\n", PLHARDWARE_STATUS_FAIL, "0001 0001 0006 cap=806C one:6:1 -> 1/10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.job);
        Configure(c.job);
        CTWAINwrap wrap;
        _PLSCANINFO info = Record(PLSCANMODE_GREY, 1700, 2200, false);
        info.Compression = 1;
        uint32_t status = 1;
        std::vector<std::string> lines = Configured(wrap, info, &status);
        // The status queries that follow each refusal.
        std::erase_if(lines, [](const std::string& line) { return line.rfind("0001 0008 0001", 0) == 0; });
        EXPECT_EQ(status, c.status);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.lastLine);
    }
}

TEST_F(TWAINConfig, BitDepthReductionsFromTheCustomText) {
    const struct {
        const char* text;
        const char* reduction; // the reduction line, or null when none is sent
        const char* halftone;
    } cases[] = {
        {"BDR=3", "cap=112C one:4:1 -> 0/0", "cap=1109 one:9:\"Bayer\""},
        {"BDR=4", "cap=112C one:4:1 -> 0/0", "cap=1109 one:9:\"Halftone\""},
        {"BDR=1", "cap=112C one:4:3 -> 0/0", nullptr},
        {"BDR=5", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CTWAINwrap wrap;
        _PLSCANINFO info = Record(PLSCANMODE_BITONAL, 1700, 2200, false);
        info.Value = reinterpret_cast<intptr_t>(c.text);
        uint32_t status = 1;
        const std::vector<std::string> lines = Configured(wrap, info, &status);
        EXPECT_EQ(status, 0u);
        EXPECT_EQ(Contains(lines, "0006 cap=112C"), c.reduction != nullptr);
        if (c.reduction != nullptr) {
            EXPECT_TRUE(Contains(lines, c.reduction));
        }
        EXPECT_EQ(Contains(lines, "cap=1109"), c.halftone != nullptr);
        if (c.halftone != nullptr) {
            EXPECT_TRUE(Contains(lines, c.halftone));
        }
    }
}

// "BDR=2" moves the data source's own brightness and contrast toward the record's and sends no
// threshold and no second brightness.
TEST_F(TWAINConfig, DynamicThresholdMovesTheDataSourcesOwnSettings) {
    Configure("Cap=0x1101,500\nCap=0x1103,-500\n");
    CTWAINwrap wrap;
    _PLSCANINFO info = Record(PLSCANMODE_BITONAL, 1700, 2200, false);
    info.Value = reinterpret_cast<intptr_t>("BDR=2");
    info.Intensity = 75; // d = 500: 500 + 500 * 500 / 1000
    info.Contrast = 25;  // d = -500: -500 + 500 * -500 / 1000
    uint32_t status = 1;
    const std::vector<std::string> lines = Configured(wrap, info, &status);
    EXPECT_EQ(status, 0u);
    EXPECT_TRUE(Contains(lines, "cap=1101 one:7:750 -> 0/0"));
    EXPECT_TRUE(Contains(lines, "cap=1103 one:7:-750 -> 0/0"));
    EXPECT_FALSE(Contains(lines, "cap=1123"));
    EXPECT_FALSE(Contains(lines, "cap=1101 one:7:500"));
}

TEST_F(TWAINConfig, TheWindowBecomesOriginBasedAndFlatbedsScanOneSide) {
    CTWAINwrap wrap;
    _PLSCANINFO info = Record(PLSCANMODE_GREY, 1800, 2200, true);
    info.Window.xPos = 100;
    info.ScanHardware = PLSCANHRDW_FLATBED;
    uint32_t status = 1;
    const std::vector<std::string> lines = Configured(wrap, info, &status);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(info.Window.xPos, 0);
    EXPECT_EQ(info.Window.xExtent, 1700);
    EXPECT_EQ(Frame(lines), (std::vector<double>{0, 0, 8.5, 11}));
    EXPECT_EQ(info.Duplex, 0);
    EXPECT_FALSE(Contains(lines, "cap=1013"));
}

// A resolution of 0 cannot lay out a page: the configuration fails before it sends anything.
TEST_F(TWAINConfig, AResolutionOfZeroFails) {
    for (auto resolution : {&_PLSCANINFO::Xresolution, &_PLSCANINFO::Yresolution}) {
        CTWAINwrap wrap;
        _PLSCANINFO info = Record(PLSCANMODE_GREY, 1700, 2200, false);
        info.*resolution = 0;
        uint32_t status = 0;
        const std::vector<std::string> lines = Configured(wrap, info, &status);
        EXPECT_EQ(status, PLHARDWARE_STATUS_FAIL);
        EXPECT_TRUE(lines.empty());
    }
}

// 100000 lines at 600 dpi are 166.7 inches: computed in 32 bits the length wrapped to a negative
// number, so neither the long-document switch nor the frame's bottom was right. A frame beyond
// what TW_FIX32 holds stays at its largest value.
TEST_F(TWAINConfig, ALongPageAtAHighResolutionKeepsItsLength) {
    uint32_t status = 1;
    {
        CTWAINwrap wrap;
        _PLSCANINFO info = Record(PLSCANMODE_GREY, 5100, 100000, false);
        info.Xresolution = info.Yresolution = 600;
        const std::vector<std::string> lines = Configured(wrap, info, &status);
        EXPECT_EQ(status, 0u);
        EXPECT_TRUE(Contains(lines, "cap=8046 one:6:1 -> 0/0"));
        EXPECT_TRUE(Contains(lines, "cap=8087 one:6:0 -> 0/0"));
        ASSERT_EQ(Frame(lines).size(), 4u);
        EXPECT_NEAR(Frame(lines)[3], 166.667, 0.001);
    }
    CTWAINwrap coarse;
    _PLSCANINFO info = Record(PLSCANMODE_GREY, 1700, 100000, false);
    info.Yresolution = 1;
    const std::vector<std::string> lines = Configured(coarse, info, &status);
    EXPECT_EQ(status, 0u);
    ASSERT_EQ(Frame(lines).size(), 4u);
    EXPECT_NEAR(Frame(lines)[3], 32768.0, 0.001);
}

// With VRS gamma the data source's brightness and contrast stay neutral and this model's fixed
// tone table goes out as the grey response.
TEST_F(TWAINConfig, VRSSendsNeutralSettingsAndTheModelsToneTable) {
    CTWAINwrapOver wrap;
    _PLSCANINFO info = Record(PLSCANMODE_GREY, 1700, 2200, false);
    info.SupportedDataTypes |= static_cast<int32_t>(PLSCANMODE_USE_VRS_GAMMA);
    info.Intensity = 80;
    info.AutoBack = 0x800;
    uint32_t status = 1;
    const std::vector<std::string> lines = Configured(wrap, info, &status);
    EXPECT_EQ(status, 0u);
    EXPECT_TRUE(Contains(lines, "cap=8067 one:4:2 -> 0/0"));
    EXPECT_TRUE(Contains(lines, "cap=808B one:6:1 -> 0/0"));
    EXPECT_TRUE(Contains(lines, "cap=1101 one:7:0 -> 0/0"));
    EXPECT_TRUE(Contains(lines, "cap=1149 one:4:1 -> 0/0"));
    EXPECT_FALSE(Contains(lines, "cap=0101 one:4:0")) << "no black-and-white block";
    std::string response;
    for (const std::string& line : lines) {
        if (line.rfind("0002 0107 0006", 0) == 0) {
            response = line;
        }
    }
    ASSERT_FALSE(response.empty());
    EXPECT_NE(response.find("resp=00000000000015"), std::string::npos) << response;
}

} // namespace
} // namespace buttonhal_tests
