// The command line: what it takes, and a clear reason for what it does not.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "tools/krnscan/ScanOptions.h"

namespace krnscan {
namespace {

// These tests hand argument lists to ParseScanOptions and check either the filled ScanOptions or
// the exact error text. The refusals are a table compared as whole strings, so rewording a message
// in the parser means changing its row here. The last test takes option names out of UsageText and
// HelpText and feeds the described ones back to the parser, which ties the two texts and the
// parser together: an option added to one has to fit the others.
TEST(ScanOptionsTest, TakesTheScanOptions) {
    std::string error;
    // --simulate has to be in this list, because --sheets and --page-length are refused without
    // it.
    const std::optional<ScanOptions> options = ParseScanOptions(
        {"--simulate", "--direct", "--sheets", "5", "--page-length", "6000", "--source", "back", "--mode",
         "grey", "--resolution", "200", "--jpeg", "--format", "pnm", "--output", "out"},
        &error);
    // Asserted, not expected: reading through an empty optional below would be undefined.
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
    // The given options, which a settings file's values give way to; nothing else.
    EXPECT_EQ(options->given.count("--mode"), 1u);
    // A switch without a value is recorded too, under its full spelling with the dashes.
    EXPECT_EQ(options->given.count("--jpeg"), 1u);
    EXPECT_EQ(options->given.count("--settings"), 0u);

    // The simulator's commands in order, beside its instant pace and a settings file.
    const std::optional<ScanOptions> simulated =
        ParseScanOptions({"--simulate", "--sim-fast", "--sim-command", "rate 30", "--sim-command",
                          "sheet 2 jam", "--settings", "job.xml"},
                         &error);
    ASSERT_TRUE(simulated) << error;
    EXPECT_TRUE(simulated->simFast);
    // A repeated --sim-command adds to the list instead of replacing the earlier one, and each
    // value keeps its spaces.
    EXPECT_EQ(simulated->simCommands, (std::vector<std::string>{"rate 30", "sheet 2 jam"}));
    EXPECT_EQ(simulated->settingsFile, "job.xml");

    // The shortest sheet the scanner takes.
    const std::optional<ScanOptions> shortest =
        ParseScanOptions({"--simulate", "--page-length", "2130"}, &error);
    ASSERT_TRUE(shortest) << error;
    EXPECT_EQ(shortest->pageLength, 2130u);

    // No option is mandatory, so an empty list parses and yields the defaults.
    const std::optional<ScanOptions> defaults = ParseScanOptions({}, &error);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->source, SideSource::Duplex);
    EXPECT_EQ(defaults->format, FileFormat::Png);
    // Zero can only mean that no resolution was given, since the table below refuses "--resolution
    // 0".
    EXPECT_EQ(defaults->resolution, 0u);
    EXPECT_FALSE(defaults->direct);
}

// Words match by case and numbers must be plain digits to their end, so "Front", "300dpi" and
// "0x10" are all refused.
TEST(ScanOptionsTest, RefusesWhatItCannotMeanWithTheReason) {
    struct Case {
        std::vector<std::string> arguments;
        // The whole expected error, which also labels the row when it fails.
        const char* reason;
    };
    // Rows that try the value of a simulator option carry --simulate as well, so that the value is
    // the only thing wrong with them.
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
        {{"--sheets", "2"}, "--sheets, --page-length, --sim-fast and --sim-command need --simulate"},
        {{"--sim-command", "rate 30"},
         "--sheets, --page-length, --sim-fast and --sim-command need --simulate"},
        {{"--sim-fast"}, "--sheets, --page-length, --sim-fast and --sim-command need --simulate"},
        // A control character is refused, and shown so that the reason stays one line.
        {{"--simulate", "--sim-command", "rate 30\nsheet 1 jam"},
         "bad value \"rate 30\\nsheet 1 jam\" for --sim-command: a command is one line, without control "
         "characters"},
        {{"--simulate", "--sim-command", "rate\t30"},
         "bad value \"rate\\t30\" for --sim-command: a command is one line, without control characters"},
        {{"--simulate", "--sim-command", "rate 30\x1B"},
         "bad value \"rate 30\\x1B\" for --sim-command: a command is one line, without control characters"},
        {{"--mode\r"}, "unknown option \"--mode\\r\""},
        // Sheets the scanner does not take: shorter than its documents' smallest length, or longer
        // than the simulator's longest.
        {{"--simulate", "--page-length", "2129"},
         "bad value \"2129\" for --page-length: the scanner takes sheets of 2130 to 100000 (1/1000 inch)"},
        {{"--simulate", "--page-length", "5"},
         "bad value \"5\" for --page-length: the scanner takes sheets of 2130 to 100000 (1/1000 inch)"},
        {{"--simulate", "--page-length", "100001"},
         "bad value \"100001\" for --page-length: the scanner takes sheets of 2130 to 100000 (1/1000 inch)"},
        {{"--simulate", "--page-length", "0x10"}, "bad value \"0x10\" for --page-length"},
        {{"--simulate", "--device", "p"}, "--device and --simulate do not go together"},
    };
    for (const Case& c : cases) {
        // Fresh for each row, so a message left by the row before cannot pass for this one's.
        std::string error;
        EXPECT_FALSE(ParseScanOptions(c.arguments, &error)) << c.reason;
        EXPECT_EQ(error, c.reason);
    }
}

// The help describes each option of the usage line on a line of its own, and every option it
// describes is one the parser takes.
TEST(ScanOptionsTest, TheHelpDescribesEveryOptionOfTheUsageLine) {
    const std::string usage = UsageText();
    const std::string help = HelpText();
    // With a start position of 0, rfind can match only at the very beginning, so this checks that
    // the help opens with the usage text.
    EXPECT_EQ(help.rfind(usage, 0), 0u) << help;
    const std::regex option("--[a-z-]+");
    for (auto it = std::sregex_iterator(usage.begin(), usage.end(), option); it != std::sregex_iterator();
         ++it) {
        // The line break and two spaces tie the match to the start of a description line; a
        // mention inside other text does not count.
        EXPECT_NE(help.find("\n  " + it->str()), std::string::npos) << it->str() << " is not described:\n"
                                                                    << help;
    }
    // Group 1 is the long option, group 2 its value's placeholder after a single space. Two spaces
    // or the line's end close the match, so "  --name a|b  text" gives "--name" and "a|b", while "
    // --name  text" leaves group 2 unmatched.
    const std::regex described("^  (?:-h, )?(--[a-z-]+)(?: (\\S+))?(?:  |$)");
    std::istringstream lines(help);
    std::size_t count = 0;
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (!std::regex_search(line, match, described)) {
            continue;
        }
        ++count;
        std::vector<std::string> arguments{match[1].str()};
        if (match[2].matched) {
            // A value the option takes: the first of a list of choices, or a number (for a sheet's
            // length one the scanner takes).
            const std::string value = match[2].str();
            // "a|b|c" gives "a". A plain "1" would be refused as a page length, being below 2130.
            arguments.push_back(value.find('|') != std::string::npos ? value.substr(0, value.find('|'))
                                : arguments[0] == "--page-length"    ? "6000"
                                                                     : "1");
        }
        // Added only where needed: --device, for one, is refused together with --simulate.
        if (arguments[0] == "--sheets" || arguments[0] == "--page-length" || arguments[0] == "--sim-fast" ||
            arguments[0] == "--sim-command") {
            arguments.push_back("--simulate");
        }
        std::string error;
        EXPECT_TRUE(ParseScanOptions(arguments, &error)) << line << ": " << error;
    }
    // Guards the loop itself: were the help's layout to change so that the pattern matched
    // nothing, no option would be tried and the test would still pass.
    EXPECT_GE(count, 16u) << help;
    std::string error;
    // The pattern skips over "-h, " without capturing it, so the loop tries only long names and
    // the short one needs its own check.
    const std::optional<ScanOptions> shortHelp = ParseScanOptions({"-h"}, &error);
    ASSERT_TRUE(shortHelp) << error;
    EXPECT_TRUE(shortHelp->help);
}

} // namespace
} // namespace krnscan
