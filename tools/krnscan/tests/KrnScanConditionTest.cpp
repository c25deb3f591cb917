// The program on a simulated scanner at a real scanner's pace, where the two sides of a sheet
// come by turns: a batch whose every side is split arrives whole, and each condition of the
// scan (a jam, a skew or an open cover in the middle of a side, an empty manual feeder, a double
// feed waited or stopping, a folded corner, a control sheet) gives its message, keeps the sides
// read before it and ends with its exit code.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/text/unicode.h"
#include "platform/win32.h"
#include "support/xmlstore/MSXML6StoreSTL.h"
#include "testing/platform/ScratchFolder.h"
#include "testing/stack/ProgramRun.h"
#include "tools/krnscan/tests/DriverSupportedSettings.h"

namespace krnscan {
namespace {

constexpr auto kConditionRunLimit = std::chrono::seconds(120);
// Every side of these jobs: 100 dpi grey of a letter-sized page, with its header.
constexpr std::uintmax_t kGraySideFile = 850 * 1100 + sizeof("P5\n850 1100\n255\n") - 1;

// The supported document with each setting (an element holding an Enum) at the value given,
// raw lines (no JPEG transfer) unless it says otherwise.
std::string SettingsWith(std::vector<std::pair<std::u16string, std::u16string>> values) {
    MSXML6StoreSTL store;
    EXPECT_TRUE(store.LoadXML(DriverSupportedSettings().c_str()));
    values.insert(values.begin(), {u"//JPEGTransfer", u"Off"});
    for (const auto& [setting, value] : values) {
        const std::u16string enumValues = setting + u"/Enum/Value";
        store.GoRoot();
        EXPECT_TRUE(store.SelectNode(enumValues.c_str())) << platform::Utf16ToUtf8(setting);
        do {
            std::u16string text;
            if (store.GetText(text) && text == value) {
                store.SetAttribute(u"IsCurrent", u"true");
            } else {
                store.RemoveAttribute(u"IsCurrent");
            }
        } while (store.GoNextMatch());
    }
    std::u16string document;
    EXPECT_TRUE(store.GetDocumentXML(document));
    return platform::Utf16ToUtf8(document);
}

const char16_t kDoubleFeed[] = u"//Item[@Type=\"DFD\"]/IsEnabled";
const char16_t kDoubleFeedAction[] = u"//Item[@Type=\"DFD\"]/Action";
const char16_t kFoldedCorner[] = u"//Item[@Type=\"DogEar\"]/IsEnabled";
const char16_t kControlSheet[] = u"//Item[@Type=\"ControlSheet\"]/IsEnabled";
const char16_t kAutoFeed[] = u"//AutoFeed/IsEnabled";

class KrnScanConditionTest : public ::testing::Test {
protected:
    testing_support::ScratchFolder m_scratch{"krnscan-cond"};

    // A duplex grey job of the sheets at the real pace, with the simulator's commands and, when
    // given, a settings file.
    test_programs::ProgramRun Scan(const std::filesystem::path& output, unsigned sheets,
                                   const std::vector<std::string>& commands, const std::string& settings,
                                   const char* mode = "gray") {
        std::vector<std::string> arguments = {
            "--simulate", "--sheets", std::to_string(sheets), "--source", "duplex",
            "--mode",     mode,       "--resolution",         "100",      "--format",
            "pnm",        "--output", output.string()};
        for (const std::string& command : commands) {
            arguments.insert(arguments.end(), {"--sim-command", command});
        }
        if (!settings.empty()) {
            const std::filesystem::path file = output.string() + "-settings.xml";
            std::ofstream(file) << settings;
            arguments.insert(arguments.end(), {"--settings", file.string()});
        }
        return test_programs::RunProgram(KRN_KRNSCAN, arguments, folder, kConditionRunLimit);
    }

    static std::set<std::string> Files(const std::filesystem::path& output) {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(output)) {
            names.insert(entry.path().filename().string());
            if (entry.path().extension() == ".pgm") {
                EXPECT_EQ(entry.file_size(), kGraySideFile) << entry.path();
            }
        }
        return names;
    }

    const std::filesystem::path folder = m_scratch.Path();
};

std::set<std::string> SidesOf(unsigned firstSheet, unsigned lastSheet, const char* extension = "pgm") {
    std::set<std::string> names;
    for (unsigned sheet = firstSheet; sheet <= lastSheet; ++sheet) {
        char name[40];
        for (const char* side : {"front", "back"}) {
            std::snprintf(name, sizeof(name), "sheet-%03u-%s.%s", sheet, side, extension);
            names.insert(name);
        }
    }
    return names;
}

TEST_F(KrnScanConditionTest, SidesThatComeByTurnsInSmallPiecesArriveWhole) {
    // At this rate every side is read in many short pieces, front and back by turns.
    const std::filesystem::path output = folder / "turns";
    const test_programs::ProgramRun run = Scan(output, 2, {"rate 2000"}, {});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Files(output), SidesOf(1, 2));
}

TEST_F(KrnScanConditionTest, EachConditionIsToldKeepsTheSidesBeforeItAndHasItsExitCode) {
    struct Case {
        const char* name;
        unsigned sheets;
        std::vector<std::string> commands;
        std::vector<std::pair<std::u16string, std::u16string>> settings;
        int exitCode;
        // In the run's output (standard error for a stop, standard output for a flagged sheet).
        std::string told;
        std::set<std::string> files;
        const char* mode = "gray";
    };
    const Case cases[] = {
        {"jam mid-side",
         3,
         {"sheet 2 jam"},
         {},
         1,
         "krnscan: the scan stopped after sheet 1: a paper jam stopped the scan: clear the paper path; the 2 "
         "sides read before it are kept\n",
         SidesOf(1, 1)},
        {"cover open mid-side",
         3,
         {"sheet 2 cover-open"},
         {},
         1,
         "krnscan: the scan stopped after sheet 1: the cover is open: close it; the 2 sides read before it "
         "are kept\n",
         SidesOf(1, 1)},
        {"skewed sheet",
         3,
         {"fault skew 2"},
         {},
         1,
         "krnscan: the scan stopped after sheet 1: a skewed sheet stopped the scan: straighten it in the "
         "feeder "
         "and feed it again; the 2 sides read before it are kept\n",
         SidesOf(1, 1)},
        {"empty manual feeder",
         1,
         {},
         {{kAutoFeed, u"Off"}},
         1,
         "krnscan: the scan stopped after sheet 1: the manual feeder is empty: put the next sheet in and "
         "scan "
         "again; the 2 sides read before it are kept\n",
         SidesOf(1, 1)},
        {"stopping double feed",
         3,
         {"sheet 2 double-feed"},
         {{kDoubleFeed, u"On"}, {kDoubleFeedAction, u"Stop"}},
         1,
         "krnscan: the scan stopped after sheet 2: a double feed (more than one sheet at once) stopped the "
         "scan: check the sheets and feed them again; the 4 sides read before it are kept\n",
         SidesOf(1, 2)},
        {"waited double feed",
         3,
         {"sheet 2 double-feed"},
         {{kDoubleFeed, u"On"}},
         3,
         "[double feed",
         SidesOf(1, 3)},
        {"folded corner",
         2,
         {"sheet 1 folded-corner"},
         {{kFoldedCorner, u"On"}},
         3,
         "[folded corner",
         SidesOf(1, 2)},
        // A control sheet for grey ends the colour job after its own sheet.
        {"control sheet",
         3,
         {"sheet 2 control-front=105"},
         {{kControlSheet, u"On"}},
         0,
         "krnscan: the control sheet Gray ended the job after 2 sheets\n",
         SidesOf(1, 2, "ppm"),
         "color"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path output = folder / std::to_string(&c - cases);
        const test_programs::ProgramRun run =
            Scan(output, c.sheets, c.commands, c.settings.empty() ? std::string() : SettingsWith(c.settings),
                 c.mode);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err << run.out;
        if (c.exitCode == 1) {
            EXPECT_EQ(run.err, c.told);
        } else {
            EXPECT_NE(run.out.find(c.told), std::string::npos) << run.out << run.err;
        }
        if (c.exitCode == 3) {
            // The flagged sheet's sides are named, and the summary counts the sheet.
            EXPECT_NE(run.out.find("krnscan: 1 sheet flagged by the scanner"), std::string::npos) << run.out;
        }
        EXPECT_EQ(Files(output), c.files);
    }
}

} // namespace
} // namespace krnscan
