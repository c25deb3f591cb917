// The command line: what it takes, and a clear reason for what it does not.
#include <gtest/gtest.h>

#include "tools/krnscan/ScanOptions.h"

namespace krnscan {
namespace {

TEST(ScanOptionsTest, TakesTheScanOptions) {
    std::string error;
    const std::optional<ScanOptions> options = ParseScanOptions(
        {"--simulate", "--direct", "--sheets", "5", "--page-length", "6000", "--source", "back", "--mode",
         "grey", "--resolution", "200", "--jpeg", "--format", "pnm", "--output", "out"},
        &error);
    ASSERT_TRUE(options) << error;
    EXPECT_TRUE(options->simulate);
    EXPECT_TRUE(options->direct);
    EXPECT_EQ(options->sheets, 5u);
    EXPECT_EQ(options->pageLength, 6000u);
    EXPECT_EQ(options->source, SideSource::Back);
    EXPECT_EQ(options->mode, ColourMode::Gray);
    EXPECT_EQ(options->resolution, 200u);
    EXPECT_TRUE(options->jpeg);
    EXPECT_EQ(options->format, FileFormat::Pnm);
    EXPECT_EQ(options->output, "out");

    const std::optional<ScanOptions> defaults = ParseScanOptions({}, &error);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->source, SideSource::Duplex);
    EXPECT_EQ(defaults->format, FileFormat::Png);
    EXPECT_EQ(defaults->resolution, 0u);
    EXPECT_FALSE(defaults->direct);
}

TEST(ScanOptionsTest, RefusesWhatItCannotMeanWithTheReason) {
    struct Case {
        std::vector<std::string> arguments;
        const char* reason;
    };
    const Case cases[] = {
        {{"--colour"}, "unknown option \"--colour\""},
        {{"--output", "x", "scan"}, "unknown argument \"scan\""},
        {{"--speed", "2"}, "unknown option \"--speed\""},
        {{"--mode"}, "--mode needs a value"},
        {{"--mode", "sepia"}, "bad value \"sepia\" for --mode"},
        {{"--source", "Front"}, "bad value \"Front\" for --source"},
        {{"--format", "jpg"}, "bad value \"jpg\" for --format"},
        {{"--resolution", "0"}, "bad value \"0\" for --resolution"},
        {{"--resolution", "300dpi"}, "bad value \"300dpi\" for --resolution"},
        {{"--resolution", "-300"}, "bad value \"-300\" for --resolution"},
        {{"--resolution", "99999999999"}, "bad value \"99999999999\" for --resolution"},
        {{"--simulate", "--sheets", "501"}, "bad value \"501\" for --sheets"},
        {{"--device", ""}, "bad value \"\" for --device"},
        {{"--sheets", "2"}, "--sheets and --page-length need --simulate"},
        {{"--simulate", "--device", "p"}, "--device and --simulate do not go together"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseScanOptions(c.arguments, &error)) << c.reason;
        EXPECT_EQ(error, c.reason);
    }
}

} // namespace
} // namespace krnscan
