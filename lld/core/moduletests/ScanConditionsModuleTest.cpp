// The conditions of a scan job through Read of the laid module, against the simulator program:
// blank sides, automatic colour, back-only jobs, double feeds and folded corners, control sheets,
// patch codes, the page limit, manual feed, jams and an open cover, a device that never hands over
// its data and data that arrives slowly. Each job is written down side by side as
// "<page><F|B><boundary>:<bits per pixel>[<what the metadata adds>]", a side cut short as "-" in
// place of its boundary, and a failed Read as "!<code>/<boundary>"; every side's bytes must add up
// to the size its last chunk reports, and the simulator must have seen no protocol violation.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ModuleSession.h"
#include "interfaces/ScanLLDControlCodes.h"
#include "platform/text/unicode.h"
#include "support/xmlstore/MSXML6StoreBSTR.h"
#include "testing/platform/BlockedThread.h"
#include "testing/platform/FastClock.h"
#include "testing/platform/RealTimeWait.h"
#include "testing/platform/SteppedClock.h"
#include "testing/support/ScanSettingsChoice.h"

namespace scanlld_module_tests {
namespace {

using testing_support::ScanSettingsChoice;
using Sides = ScanSettingsChoice::Sides;

// A setting of the supported document (an element holding an Enum) and the value made current;
// the value kMarkSet marks the items at the path as set instead.
using SettingValueChoice = std::pair<const char16_t*, const char16_t*>;
const char16_t* const kMarkSet = u"IsSet";

const char16_t* const kDiscardBlank = u"//Item[@Name=\"ImageSource\"]/DiscardBlankPages";
const char16_t* const kAutoColor = u"//Item[@Name=\"ImageSource\"]/AutoColor";
const char16_t* const kDoubleFeed = u"//Item[@Type=\"DFD\"]/IsEnabled";
const char16_t* const kDoubleFeedAction = u"//Item[@Type=\"DFD\"]/Action";
const char16_t* const kFoldedCorner = u"//Item[@Type=\"DogEar\"]/IsEnabled";
const char16_t* const kControlSheet = u"//Item[@Type=\"ControlSheet\"]/IsEnabled";
const char16_t* const kPatchCode = u"//Item[@Type=\"PatchCode\"]/IsEnabled";
const char16_t* const kPatchCodeAction = u"//Item[@Type=\"PatchCode\"]/Action";
const char16_t* const kAutoFeed = u"//AutoFeed/IsEnabled";
// Automatic colour puts the next set stream into the second window.
const char16_t* const kMonoStreams = u"//Item[@Name=\"ImageSource\"]//Item[@Name=\"Stream\"][@Type=\"Mono\"]";

// The document with each setting's value made the current one; empty when a setting is missing.
std::u16string WithCurrentValues(const std::u16string& strDocument,
                                 const std::vector<SettingValueChoice>& values) {
    MSXML6StoreBSTR store;
    if (!store.LoadXML(strDocument.c_str())) {
        return {};
    }
    for (const SettingValueChoice& value : values) {
        if (std::u16string(value.second) == kMarkSet) {
            store.GoRoot();
            if (!store.SelectNode(value.first)) {
                return {};
            }
            do {
                store.SetAttribute(u"IsSet", u"true");
            } while (store.GoNextMatch());
            continue;
        }
        const std::u16string strEnum = std::u16string(value.first) + u"/Enum/Value";
        store.GoRoot();
        if (!store.SelectNode(strEnum.c_str())) {
            return {};
        }
        do {
            store.RemoveAttribute(u"IsCurrent");
        } while (store.GoNextMatch());
        store.GoRoot();
        const std::u16string strChosen = strEnum + u"[.=\"" + value.second + u"\"]";
        if (!store.SelectNode(strChosen.c_str())) {
            return {};
        }
        do {
            store.SetAttribute(u"IsCurrent", u"true");
        } while (store.GoNextMatch());
    }
    CComBSTR bstrXml;
    if (!store.GetDocumentXML(bstrXml)) {
        return {};
    }
    return std::u16string(bstrXml.m_str, SysStringLen(bstrXml.m_str));
}

std::string Utf8(const std::u16string& strText) {
    return platform::Utf16ToUtf8(strText);
}

class ScanConditionsTest : public LockedModuleTest {
protected:
    void Choose(const ScanSettingsChoice& choice, const std::vector<SettingValueChoice>& values) {
        const Outcome supported = Call(handle, LLD_CC_GET_SCANNER_SUPPORTED_STRING, nullptr, true);
        ASSERT_EQ(supported.lCode, 0);
        const std::u16string strChosen =
            WithCurrentValues(testing_support::ChooseScanSettings(supported.strOut, choice), values);
        ASSERT_FALSE(strChosen.empty()) << "a setting of the case is not in the supported document";
        const LONG lSet = Call(handle, LLD_CC_SET_SCANNER_CURRENT_STRING, &strChosen).lCode;
        ASSERT_TRUE(lSet == 0 || lSet == 0x800C) << lSet;
    }

    void Tell(const std::vector<std::string>& commands) {
        for (const std::string& command : commands) {
            ASSERT_EQ(Ask(command), "ok") << command;
        }
    }

    // Reads until the job ends or a Read fails; the job written down as the file's head says.
    std::string ReadJob(std::size_t stBuffer = 20000) {
        std::string strJob;
        // Short reads may take the sides of a sheet by turns: bytes are counted per side.
        std::size_t astSide[2] = {};
        std::u16string strLast;
        auto add = [&](const std::string& strPart) { strJob += (strJob.empty() ? "" : " ") + strPart; };
        for (int i = 0; i < 4000; ++i) {
            std::vector<BYTE> buffer(stBuffer);
            SIZE_T stSize = stBuffer;
            BSTR bstrMeta = nullptr;
            DWORD dwBoundary = 0xEE;
            const int iReturn = module->Read(handle, buffer.data(), &stSize, &bstrMeta, &dwBoundary);
            const std::u16string strMeta(bstrMeta, SysStringLen(bstrMeta));
            SysFreeString(bstrMeta);
            if (iReturn != 1) {
                if (astSide[0] + astSide[1] != 0) {
                    add(SideName(strLast) + "-");
                }
                add("!" + Utf8(ElementText(strMeta, u"ErrorCode")) + "/" + std::to_string(dwBoundary));
                return strJob;
            }
            std::size_t& stSide = astSide[ElementText(strMeta, u"Side") == u"Back" ? 1 : 0];
            stSide += stSize;
            strLast = strMeta;
            if (dwBoundary == kBoundaryInsideSide) {
                continue;
            }
            // Every byte of the side reached the caller.
            EXPECT_EQ(Utf8(ElementText(strMeta, u"ImageSize")), std::to_string(stSide)) << strJob;
            // ... in whole lines, however the chunks cut them (a compressed side has no lines
            // to count).
            if (!Compressed(strMeta)) {
                EXPECT_EQ(LinesTimesBytesPerLine(strMeta), stSide) << strJob;
            }
            EXPECT_NE(stSide, 0u) << strJob;
            add(SideName(strMeta) + std::to_string(dwBoundary) + ":" +
                Utf8(ElementText(strMeta, u"BitsPerPixel")) + Additions(strMeta));
            stSide = 0;
            if (dwBoundary == kBoundaryJobEnd) {
                return strJob;
            }
        }
        ADD_FAILURE() << "the job did not end: " << strJob;
        return strJob;
    }

    static bool Compressed(const std::u16string& strMeta) {
        const std::u16string strCompression = ElementText(strMeta, u"Compression");
        return strCompression == u"JPG";
    }

    // The side's Length times its BytesPerLine, from the chunk's numbers.
    static std::size_t LinesTimesBytesPerLine(const std::u16string& strMeta) {
        const std::size_t stDimensions = strMeta.find(u"<ImageDimensions>");
        const std::size_t stAddress = strMeta.find(u"<Address>");
        if (stDimensions == std::u16string::npos || stAddress == std::u16string::npos) {
            return 0;
        }
        const std::string strLength = Utf8(ElementText(strMeta.substr(stDimensions), u"Length"));
        const std::string strBytesPerLine = Utf8(ElementText(strMeta.substr(stAddress), u"BytesPerLine"));
        return std::stoull("0" + strLength) * std::stoull("0" + strBytesPerLine);
    }

    static std::string SideName(const std::u16string& strMeta) {
        return Utf8(ElementText(strMeta, u"Page")) + (ElementText(strMeta, u"Side") == u"Back" ? "B" : "F");
    }

    // The elements the metadata appends for the side's conditions.
    static std::string Additions(const std::u16string& strMeta) {
        std::string strAdded;
        for (const char16_t* pszName : {u"ControlSheet", u"PatchCode", u"ErrorCode"}) {
            if (strMeta.find(u"<" + std::u16string(pszName)) != std::u16string::npos) {
                const std::string strText = Utf8(ElementText(strMeta, pszName));
                strAdded += (strAdded.empty() ? "" : ",") + (strText.empty() ? Utf8(pszName) : strText);
            }
        }
        if (strMeta.find(u"<PageWasBlank") != std::u16string::npos) {
            strAdded += (strAdded.empty() ? "" : ",") + std::string("blank");
        }
        return strAdded.empty() ? "" : "[" + strAdded + "]";
    }

    void ExpectNoViolation() { EXPECT_EQ(Ask("violations"), "violations 0"); }
};

struct ConditionCase {
    const char* pszName;
    Sides sides;
    const char16_t* pszStream;
    std::vector<SettingValueChoice> settings;
    // Control-channel commands before the job, between it and the next Reads, and the two runs.
    std::vector<std::string> before;
    std::vector<std::string> between;
    std::string strFirst;
    std::string strNext;
    bool bSinglePage = false;
};

class ScanConditions : public ScanConditionsTest, public ::testing::WithParamInterface<ConditionCase> {};

TEST_P(ScanConditions, GiveTheirBoundariesCodesAndMetadata) {
    const ConditionCase& c = GetParam();
    ScanSettingsChoice choice;
    choice.sides = c.sides;
    choice.strStream = c.pszStream;
    choice.bSinglePage = c.bSinglePage;
    Choose(choice, c.settings);
    Tell(c.before);
    EXPECT_EQ(ReadJob(), c.strFirst);
    Tell(c.between);
    EXPECT_EQ(ReadJob(), c.strNext);
    ExpectNoViolation();
}

const ConditionCase kConditions[] = {
    // Blank sides are skipped: the other side's end closes the sheet; a sheet with nothing to
    // deliver still counts its page.
    {"BlankBack",
     Sides::Duplex,
     u"Mono",
     {{kDiscardBlank, u"On"}},
     {"load 2 duplex", "sheet 1 blank-back"},
     {},
     "1F3:1 2F2:1 2B6:1",
     "!7/6"},
    {"BlankFront",
     Sides::Duplex,
     u"Mono",
     {{kDiscardBlank, u"On"}},
     {"load 2 duplex", "sheet 1 blank-front"},
     {},
     "1B3:1 2F2:1 2B6:1",
     "!7/6"},
    {"BlankSheet",
     Sides::Duplex,
     u"Mono",
     {{kDiscardBlank, u"On"}},
     {"load 3 duplex", "sheet 2 blank-front blank-back"},
     {},
     "1F2:1 1B3:1 3F2:1 3B6:1",
     "!7/6"},
    // Automatic colour: the page status chooses the second window of the front, which is then
    // read after the back.
    {"AutoColour",
     Sides::Duplex,
     u"Color",
     {{kAutoColor, u"On"}, {kMonoStreams, kMarkSet}},
     {"load 2 duplex", "sheet 1 second-front"},
     {},
     "1B2:24 1F3:1 2F2:24 2B6:24",
     "!7/6"},
    // Back only: the fronts go through the scratch buffer and never reach the caller.
    {"BackOnly", Sides::Back, u"Gray", {}, {"load 2 duplex"}, {}, "1B3:8 2B6:8", "!7/6"},
    // The waited double feed and folded corner are told after the back, then the scan restarts.
    {"WaitedDoubleFeed",
     Sides::Duplex,
     u"Mono",
     {{kDoubleFeed, u"On"}},
     {"load 3 duplex", "sheet 1 double-feed"},
     {},
     "1F2:1 1B3:1[70] 2F2:1 2B3:1 3F2:1 3B6:1",
     "!7/6"},
    // The restart after a waited double feed on the last sheet finds no next one: the job ends.
    {"WaitedDoubleFeedOnTheLastSheet",
     Sides::Duplex,
     u"Mono",
     {{kDoubleFeed, u"On"}},
     {"load 1 duplex", "sheet 1 double-feed"},
     {},
     "1F2:1 1B3:1[70] !69/6",
     "!7/6"},
    {"FoldedCorner",
     Sides::Duplex,
     u"Mono",
     {{kFoldedCorner, u"On"}},
     {"load 2 duplex", "sheet 1 folded-corner"},
     {},
     "1F2:1 1B3:1[72] 2F2:1 2B6:1",
     "!7/6"},
    // The stopping double feed: the sheet is delivered, the job ends at the next Read, and the
    // next job scans what is left.
    {"StoppingDoubleFeed",
     Sides::Duplex,
     u"Mono",
     {{kDoubleFeed, u"On"}, {kDoubleFeedAction, u"Stop"}},
     {"load 2 duplex", "sheet 1 double-feed"},
     {},
     "1F2:1 1B3:1 !10/6",
     "1F2:1 1B6:1"},
    {"StoppingDoubleFeedSimplex",
     Sides::Front,
     u"Mono",
     {{kDoubleFeed, u"On"}, {kDoubleFeedAction, u"Stop"}},
     {"load 2 simplex", "sheet 1 double-feed"},
     {},
     "1F3:1 !10/6",
     "1F6:1"},
    // A control sheet for grey ends the colour job after its sheet; the next job, with the sheet
    // fed ahead, is grey.
    {"ControlSheetToGray",
     Sides::Duplex,
     u"Color",
     {{kControlSheet, u"On"}},
     {"load 3 duplex", "sheet 2 control-front=105"},
     {},
     "1F2:24 1B3:24 2F2:24[Gray] 2B6:24[Gray_Back]",
     "1F2:8 1B6:8"},
    {"PatchCodeT",
     Sides::Front,
     u"Mono",
     {{kPatchCode, u"On"}},
     {"load 2 simplex", "sheet 1 patch-front=54"},
     {},
     "1F3:1[T] 2F6:1",
     "!7/6"},
    // A patch-code sheet left out of the document says so.
    {"PatchCodeExcluded",
     Sides::Front,
     u"Mono",
     {{kPatchCode, u"On"}, {kPatchCodeAction, u"ExcludeContinue"}},
     {"load 2 simplex", "sheet 2 patch-front=32"},
     {},
     "1F3:1 2F6:1[2,blank]",
     "!7/6"},
    // One side pair a job: the sheet fed ahead is the next job's.
    {"PageLimit", Sides::Duplex, u"Mono", {}, {"load 2 duplex"}, {}, "1F2:1 1B6:1", "1F2:1 1B6:1", true},
    // A jam or an open cover in the middle of the front: what was read is delivered, the job
    // ends, and once the cover is closed the next job reads the next sheet.
    {"JamMidPage", Sides::Front, u"Gray", {}, {"load 2 simplex", "sheet 1 jam"}, {}, "1F- !2/6", "1F6:8"},
    {"CoverOpenMidPage",
     Sides::Front,
     u"Gray",
     {},
     {"load 2 simplex", "sheet 1 cover-open"},
     {"cover 0"},
     "1F- !4/6",
     "1F6:8"},
    // More than 100 passes without data in one Read (here 101 blank sheets) end the job; the
    // untouched sheet fed ahead is the next job's.
    {"EmptyPasses",
     Sides::Duplex,
     u"Mono",
     {{kDiscardBlank, u"On"}},
     {"load 102 duplex", "sheet 1-101 blank-front blank-back"},
     {},
     "!30/6",
     "1F2:1 1B6:1"},
    // Manual feed: the empty feeder at a sheet boundary is 68 with boundary 3 and the job stays
    // open; the sheet put in then is the next page.
    {"ManualFeed",
     Sides::Front,
     u"Mono",
     {{kAutoFeed, u"Off"}},
     {"load 1 simplex"},
     {"load 1 simplex"},
     "1F3:1 !68/3",
     "2F3:1 !68/3"},
};

INSTANTIATE_TEST_SUITE_P(Jobs, ScanConditions, ::testing::ValuesIn(kConditions),
                         [](const ::testing::TestParamInfo<ConditionCase>& param) {
                             return param.param.pszName;
                         });

TEST_F(ScanConditionsTest, SlowDataComesInShortReadsOfBothSidesByTurns) {
    ScanSettingsChoice choice;
    choice.sides = Sides::Duplex;
    choice.strStream = u"Gray";
    Choose(choice, {});
    Tell({"load 1 duplex", "rate 30"});
    // Which side is complete first depends on the pace; both are, whole (ReadJob counts them).
    const std::string strJob = ReadJob();
    EXPECT_TRUE(strJob == "1F2:8 1B6:8" || strJob == "1B2:8 1F6:8") << strJob;
    ExpectNoViolation();
}

// Manual feed with the feeder empty at a sheet boundary: the driver's buffer wait of 0 ms still
// pauses a whole poll of 500 ms before it asks the device again, and only then answers 68. On a
// stopped clock the Read, once it has asked, is still waiting 490 ms of clock later.
TEST_F(ScanConditionsTest, AManualFeedReadWaitsAWholePollForTheNextSheet) {
    ScanSettingsChoice choice;
    Choose(choice, {{kAutoFeed, u"Off"}});
    Tell({"load 1 simplex"});
    auto read = [&](DWORD* pdwBoundary) {
        std::vector<BYTE> buffer(1 << 20);
        SIZE_T stSize = buffer.size();
        BSTR bstrMeta = nullptr;
        const int iReturn = module->Read(handle, buffer.data(), &stSize, &bstrMeta, pdwBoundary);
        const std::u16string strMeta(bstrMeta, SysStringLen(bstrMeta));
        SysFreeString(bstrMeta);
        return iReturn == 1 ? std::string("0") : Utf8(ElementText(strMeta, u"ErrorCode"));
    };
    DWORD dwBoundary = 0;
    ASSERT_EQ(read(&dwBoundary), "0");
    ASSERT_EQ(dwBoundary, kBoundarySheetEnd);
    const std::string strQueriesBefore = Ask("count GET DATA BUFFER STATUS");
    const std::size_t stQueriesBefore = std::stoul(strQueriesBefore.substr(strQueriesBefore.find(' ') + 1));

    platform_tests::SteppedClock clock;
    std::atomic<bool> bDone{false};
    std::string strCode;
    platform_tests::ThreadIdSlot reading;
    std::thread reader([&] {
        reading.Publish();
        strCode = read(&dwBoundary);
        bDone = true;
    });
    const bool bAsked = platform_tests::WaitUntil([&] {
        return Ask("count GET DATA BUFFER STATUS") == "count " + std::to_string(stQueriesBefore + 1);
    });
    EXPECT_TRUE(bAsked) << "the Read did not ask for the buffer";
    // The device counts the query before the driver has its answer: the Read is in the pause once
    // it is blocked.
    EXPECT_TRUE(reading.WaitUntilBlocked());
    clock.Advance(490);
    // A shorter pause would end now, and the Read with it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(bDone.load()) << "the Read paused less than 500 ms";
    EXPECT_TRUE(clock.AdvanceUntil([&] { return bDone.load(); }, 10, 3000));
    reader.join();
    EXPECT_EQ(strCode, "68");
    EXPECT_EQ(dwBoundary, kBoundarySheetEnd);
    ExpectNoViolation();
}

TEST_F(ScanConditionsTest, ADeviceThatNeverBuffersDataEndsTheJobAfterItsWait) {
    ScanSettingsChoice choice;
    Choose(choice, {});
    Tell({"load 2 simplex", "feed-delay 150000"});
    {
        platform_tests::FastClock fast(25);
        EXPECT_EQ(ReadJob(), "!32769/6");
    }
    Tell({"feed-delay 0"});
    EXPECT_EQ(ReadJob(), "1F3:1 2F6:1");
    ExpectNoViolation();
}

} // namespace
} // namespace scanlld_module_tests
