// The program as a person runs it, on a simulated scanner of its own, through the whole stack or
// with --direct through the driver alone: the files it writes hold every side of every sheet in
// order, each byte what the simulator's pattern rule gives, and an empty feeder is one clear line
// and a non-zero exit.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/image/TestPattern.h"
#include "testing/platform/ScratchFolder.h"
#include "testing/stack/ProgramRun.h"

namespace krnscan {
namespace {

// Real time the program may take for a small job.
constexpr auto kRunLimit = std::chrono::seconds(120);
constexpr unsigned kResolution = 100;

using test_programs::ProgramRun;
using test_programs::ReadAll;

class KrnScanRunTest : public ::testing::Test {
protected:
    testing_support::ScratchFolder m_scratch{"krnscan-test"};

    // At the simulator's instant pace: these cases are about what the files hold, not when.
    ProgramRun Scan(std::vector<std::string> arguments) {
        arguments.push_back("--sim-fast");
        return ScanAtRealPace(std::move(arguments));
    }
    ProgramRun ScanAtRealPace(std::vector<std::string> arguments) {
        return test_programs::RunProgram(KRN_KRNSCAN, std::move(arguments), folder, kRunLimit);
    }

    const std::filesystem::path folder = m_scratch.Path();
};

// A PNM file's header fields and its raster.
struct PnmImage {
    std::string magic;
    unsigned width = 0;
    unsigned height = 0;
    std::vector<unsigned char> raster;
};

PnmImage ReadPnm(const std::filesystem::path& path) {
    const std::string text = ReadAll(path);
    std::istringstream header(text);
    PnmImage image;
    unsigned maxValue = 0;
    header >> image.magic >> image.width >> image.height;
    if (image.magic != "P4") {
        header >> maxValue;
    }
    const std::streamoff start = static_cast<std::streamoff>(header.tellg()) + 1; // one white-space byte
    image.raster.assign(text.begin() + start, text.end());
    return image;
}

// The side is the simulator's pattern for its sheet and side, byte for byte.
void ExpectPattern(const PnmImage& image, unsigned sheet, bool back, BYTE bitsPerPixel, BYTE composition,
                   unsigned resolution) {
    sim::PatternSpec spec;
    spec.sheet = sheet;
    spec.back = back;
    spec.pixelsPerLine = image.width;
    spec.lines = image.height;
    spec.bitsPerPixel = bitsPerPixel;
    spec.composition = composition;
    spec.xRes = static_cast<WORD>(resolution);
    spec.yRes = static_cast<WORD>(resolution);
    const sim::Bytes expected = sim::PatternImage(spec);
    ASSERT_EQ(image.raster.size(), expected.size());
    EXPECT_TRUE(image.raster == expected);
}

TEST_F(KrnScanRunTest, ThreeDuplexSheetsInEachModeGiveThePatternSideBySide) {
    struct Mode {
        const char* name;
        const char* extension;
        const char* magic;
        BYTE bitsPerPixel;
        BYTE composition;
        // The default frame of the letter-sized page; line art in whole bytes of pixels.
        unsigned width;
    };
    const Mode modes[] = {{"mono", "pbm", "P4", 1, 0, 848},
                          {"gray", "pgm", "P5", 8, 2, 850},
                          {"color", "ppm", "P6", 24, 5, 850}};
    // Through the in-process HAL and the service, and with the driver in the program's process.
    const std::pair<const char*, std::vector<std::string>> ways[] = {{"hal", {}}, {"direct", {"--direct"}}};
    for (const auto& [wayName, wayOptions] : ways) {
        for (const Mode& mode : modes) {
            SCOPED_TRACE(std::string(mode.name) + " " + wayName);
            const std::filesystem::path output = folder / (std::string(mode.name) + "-" + wayName);
            std::vector<std::string> arguments = {"--simulate",   "--sheets",     "3",
                                                  "--source",     "duplex",       "--mode",
                                                  mode.name,      "--resolution", std::to_string(kResolution),
                                                  "--format",     "pnm",          "--output",
                                                  output.string()};
            arguments.insert(arguments.end(), wayOptions.begin(), wayOptions.end());
            const ProgramRun run = Scan(arguments);
            ASSERT_EQ(run.exitCode, 0) << run.err;
            EXPECT_NE(run.out.find("scanned 3 sheets, 6 sides"), std::string::npos) << run.out;
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(output),
                                    std::filesystem::directory_iterator()),
                      6);
            for (unsigned sheet = 1; sheet <= 3; ++sheet) {
                for (bool back : {false, true}) {
                    char name[40];
                    std::snprintf(name, sizeof(name), "sheet-%03u-%s.%s", sheet, back ? "back" : "front",
                                  mode.extension);
                    SCOPED_TRACE(name);
                    const PnmImage image = ReadPnm(output / name);
                    ASSERT_EQ(image.magic, mode.magic);
                    EXPECT_EQ(image.width, mode.width);
                    EXPECT_EQ(image.height, 1100u);
                    ExpectPattern(image, sheet, back, mode.bitsPerPixel, mode.composition, kResolution);
                }
            }
        }
    }
}

TEST_F(KrnScanRunTest, ASheetLargerThanTheHalsBlocksArrivesWhole) {
    // A colour side at 300 dpi takes about a hundred chunks, more than the program's raster
    // blocks hold: the HAL delivers the sheet over several reads.
    constexpr unsigned kHighResolution = 300;
    const std::filesystem::path output = folder / "large";
    const ProgramRun run =
        Scan({"--simulate", "--sheets", "1", "--mode", "color", "--resolution",
              std::to_string(kHighResolution), "--format", "pnm", "--output", output.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const bool back : {false, true}) {
        SCOPED_TRACE(back ? "back" : "front");
        const PnmImage image = ReadPnm(output / (back ? "sheet-001-back.ppm" : "sheet-001-front.ppm"));
        EXPECT_EQ(image.height, 3300u);
        ExpectPattern(image, 1, back, 24, 5, kHighResolution);
    }
}

TEST_F(KrnScanRunTest, AnEmptyFeederIsOneClearLineAndAFailure) {
    const ProgramRun run = Scan({"--simulate", "--sheets", "0", "--output", (folder / "none").string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "krnscan: the feeder is empty: load the sheets and scan again\n");
    EXPECT_TRUE(std::filesystem::is_empty(folder / "none"));
}

TEST_F(KrnScanRunTest, AResolutionTheScannerDoesNotOfferIsRefusedBeforeScanning) {
    const ProgramRun run =
        Scan({"--simulate", "--resolution", "250", "--output", (folder / "none").string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err,
              "krnscan: the scanner offers no resolution of 250 dpi (it offers 100, 150, 200, 300, 400, "
              "500, 600)\n");
}

} // namespace
} // namespace krnscan
