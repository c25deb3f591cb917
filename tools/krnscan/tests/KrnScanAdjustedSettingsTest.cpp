// A settings file with values the driver does not allow, through the HAL and with --direct: the
// driver replaces them and the job runs, the program naming each value replaced (also where the
// replacement is the value the driver held before, which leaves its settings looking untouched),
// and a document the driver refuses whole ends the job before a sheet is fed, the same way both.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/text/unicode.h"
#include "support/xmlstore/MSXML6StoreSTL.h"
#include "testing/platform/ScratchFolder.h"
#include "testing/stack/ProgramRun.h"
#include "tools/krnscan/tests/DriverSupportedSettings.h"

namespace krnscan {
namespace {

constexpr auto kAdjustedRunLimit = std::chrono::seconds(120);

// The driver's supported settings with the text of every node the path selects replaced.
std::string SettingsWithText(const std::u16string& path, const std::u16string& text) {
    MSXML6StoreSTL store;
    EXPECT_TRUE(store.LoadXML(DriverSupportedSettings().c_str()));
    EXPECT_TRUE(store.GoRoot() && store.SelectNode(path.c_str())) << platform::Utf16ToUtf8(path);
    do {
        EXPECT_TRUE(store.SetText(text.c_str()));
    } while (store.GoNextMatch());
    std::u16string document;
    EXPECT_TRUE(store.GetDocumentXML(document));
    return platform::Utf16ToUtf8(document);
}

class KrnScanAdjustedSettingsTest : public ::testing::Test {
protected:
    testing_support::ScratchFolder m_scratch{"krnscan-adjusted"};

    const std::filesystem::path folder = m_scratch.Path();
};

TEST_F(KrnScanAdjustedSettingsTest, ReplacedValuesAreNamedAndScannedARefusedDocumentIsTold) {
    const std::string adjusted = "krnscan: note: the driver replaced values it does not allow: ";
    const std::string refused = "krnscan: the scanner refused the settings: ";
    struct Case {
        const char* name;
        std::u16string path;
        std::u16string text;
        int exitCode;
        std::string hal;
        std::string direct;
    };
    // The job's stream is the document's own, the front's black and white (Mono1).
    const Case cases[] = {
        {"brightness above the range", u"//Brightness/Range/Value", u"9999", 0,
         adjusted + "ADF/Front1/Mono1/Brightness 9999 by 255\n",
         adjusted + "ADF/Front1/Mono1/Brightness 9999 by 255\n"},
        // The driver makes its default current, the value it held before.
        {"resolution not offered", u"//Resolutions/Enum/Value[@IsCurrent=\"true\"]", u"12345", 0,
         adjusted + "ADF/Front1/Mono1/Resolutions 12345 by 300\n",
         adjusted + "ADF/Front1/Mono1/Resolutions 12345 by 300\n"},
        {"frame without width", u"//Frame/Width", u"0", 0,
         adjusted + "ADF/Front1/Mono1/Frame/Width 0 by 1900\n",
         adjusted + "ADF/Front1/Mono1/Frame/Width 0 by 1900\n"},
        {"gamma table too short", u"//Gamma/EightBit/Gray", u"0x00 0x01", 1,
         refused +
             "the HAL: the driver took none of them and keeps its own; a setting, gamma table or colour "
             "matrix it cannot read refuses them all (error 12)\n",
         refused + "An XML string has an invalid value. (error 32774)\n"},
    };
    for (const Case& c : cases) {
        const std::filesystem::path file = folder / (std::to_string(&c - cases) + ".xml");
        std::ofstream(file) << SettingsWithText(c.path, c.text);
        for (const bool bDirect : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (bDirect ? " direct" : " hal"));
            const std::filesystem::path output =
                folder / (std::to_string(&c - cases) + (bDirect ? "-direct" : "-hal"));
            std::vector<std::string> arguments = {"--simulate", "--sim-fast",    "--sheets",   "1",
                                                  "--output",   output.string(), "--settings", file.string()};
            if (bDirect) {
                arguments.push_back("--direct");
            }
            const test_programs::ProgramRun run =
                test_programs::RunProgram(KRN_KRNSCAN, arguments, folder, kAdjustedRunLimit);
            EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
            EXPECT_EQ(run.err, bDirect ? c.direct : c.hal);
            // The file's front alone, of the one sheet; nothing after a refusal.
            EXPECT_EQ(std::filesystem::exists(output / "sheet-001-front.png"), c.exitCode == 0);
        }
    }
}

} // namespace
} // namespace krnscan
