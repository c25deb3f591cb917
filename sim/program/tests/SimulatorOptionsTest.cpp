// The simulator's command line: the product id and instance, the identity, timers, power event and
// installer, the sheets to load, and what each refuses.
#include <gtest/gtest.h>

#include "sim/program/SimulatorOptions.h"

namespace {

using scannersim::ParseSimulatorOptions;

TEST(SimulatorOptionsTest, TakesAProductIdAndAnInstance) {
    std::string error;
    // Lower-case hex digits are accepted, and without --instance the name falls back to SIM0001.
    auto options = ParseSimulatorOptions({"--pid", "01b3"}, &error);
    ASSERT_TRUE(options.has_value()) << error;
    EXPECT_EQ(options->productId, 0x01B3);
    EXPECT_EQ(options->instance, u"SIM0001");

    // The options may come in either order. FFFF is the largest id four hex digits can hold, and
    // the instance keeps the case it was typed in.
    options = ParseSimulatorOptions({"--instance", "5&1A2B3C4&0&7", "--pid", "FFFF"}, &error);
    ASSERT_TRUE(options.has_value()) << error;
    EXPECT_EQ(options->productId, 0xFFFF);
    EXPECT_EQ(options->instance, u"5&1A2B3C4&0&7");
}

TEST(SimulatorOptionsTest, RefusesWhatCannotMakeADevicePath) {
    // An id must be there and be exactly four hex digits: "1B3" is too short, "01B3Z" too long,
    // and "0x1B" has the right length but an "x" in it. An instance may not be empty, run to 65
    // characters or contain a slash, backslash or "#", the character that separates the parts of a
    // device path. An unknown option is refused as well.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--pid"},
        {"--pid", "1B3"},
        {"--pid", "01B3Z"},
        {"--pid", "0x1B"},
        {"--pid", "01B3", "--instance", "a\\b"},
        {"--pid", "01B3", "--instance", "a#b"},
        {"--pid", "01B3", "--instance", "a/b"},
        {"--pid", "01B3", "--instance", ""},
        {"--pid", "01B3", "--instance", std::string(65, 'a')},
        {"--pid", "01B3", "--verbose"},
    };
    for (const auto& arguments : cases) {
        // A new string for each case, so that a message left by an earlier refusal cannot satisfy
        // the check that this one explains itself.
        std::string error;
        EXPECT_FALSE(ParseSimulatorOptions(arguments, &error).has_value())
            << ::testing::PrintToString(arguments);
        EXPECT_FALSE(error.empty());
    }
}

} // namespace

namespace {

TEST(SimulatorOptionsTest, TakesTheIdentityTimersPowerEventAndInstaller) {
    std::string error;
    auto options = ParseSimulatorOptions({"--pid", "01B3", "--model", "QL6610", "--revision", "1.05",
                                          "--serial", "SN-1", "--sleep", "30", "--off", "0", "--power-event",
                                          "--installer", "/bin/true", "--driver-key", "0007"},
                                         &error);
    ASSERT_TRUE(options.has_value()) << error;
    EXPECT_EQ(options->model, "QL6610");
    EXPECT_EQ(options->revision, "1.05");
    EXPECT_EQ(options->serial, "SN-1");
    EXPECT_EQ(options->sleepMinutes, 30);
    // Zero is a time like any other and is stored as given; a timer that was not mentioned has no
    // value at all.
    EXPECT_EQ(options->offMinutes, 0);
    EXPECT_TRUE(options->powerEvent);
    EXPECT_EQ(options->installer, "/bin/true");
    EXPECT_EQ(options->driverKey, u"0007");

    // The result is assigned over the earlier one, so nothing of the first command line carries
    // into these checks.
    options =
        ParseSimulatorOptions({"--pid", "01B3", "--firmware-after", "2.00", "--refuse-chunk", "2"}, &error);
    ASSERT_TRUE(options.has_value()) << error;
    EXPECT_EQ(options->firmwareAfter, "2.00");
    EXPECT_EQ(options->refusedChunk, 2);

    options = ParseSimulatorOptions({"--pid", "01B3"}, &error);
    ASSERT_TRUE(options.has_value()) << error;
    EXPECT_FALSE(options->powerEvent);
    EXPECT_FALSE(options->sleepMinutes.has_value());
    // An empty string stands for no installer, and an explicitly empty --installer is among the
    // refused cases below.
    EXPECT_TRUE(options->installer.empty());
}

TEST(SimulatorOptionsTest, RefusesIdentitiesAndTimesThatDoNotFit) {
    // Several cases sit just beside an accepted value. Revisions "1.0" and "1.005" are one
    // character shorter and longer than "1.05"; 65536 is one more than 16 bits hold; "1e3" starts
    // with a digit but is not made of digits alone. The driver key "12" is too short, and "00a1"
    // has four characters like "0007" but includes a letter.
    const std::vector<std::vector<std::string>> cases = {
        {"--pid", "01B3", "--revision", "1.0"},
        {"--pid", "01B3", "--revision", "1.005"},
        {"--pid", "01B3", "--model", ""},
        {"--pid", "01B3", "--model", std::string(17, 'Q')},
        {"--pid", "01B3", "--serial", "tab\there"},
        {"--pid", "01B3", "--sleep", "65536"},
        {"--pid", "01B3", "--off", "-1"},
        {"--pid", "01B3", "--off", "1e3"},
        {"--pid", "01B3", "--driver-key", "12"},
        {"--pid", "01B3", "--driver-key", "00a1"},
        {"--pid", "01B3", "--installer"},
        {"--pid", "01B3", "--installer", ""},
        {"--pid", "01B3", "--firmware-after", "2.0"},
        {"--pid", "01B3", "--refuse-chunk", "65536"},
        {"--pid", "01B3", "--refuse-chunk", "third"},
    };
    for (const auto& arguments : cases) {
        std::string error;
        EXPECT_FALSE(ParseSimulatorOptions(arguments, &error).has_value())
            << ::testing::PrintToString(arguments);
        EXPECT_FALSE(error.empty());
    }
}

} // namespace

namespace {

TEST(SimulatorOptionsTest, TakesTheSheetsToLoad) {
    std::string error;
    auto options = ParseSimulatorOptions(
        {"--pid", "01B3", "--sheets", "3", "--duplex", "--page-length", "13200"}, &error);
    ASSERT_TRUE(options.has_value()) << error;
    EXPECT_EQ(options->sheets, 3u);
    EXPECT_TRUE(options->duplex);
    EXPECT_EQ(options->pageLength, 13200u);

    options = ParseSimulatorOptions({"--pid", "01B3"}, &error);
    ASSERT_TRUE(options.has_value()) << error;
    // Without --sheets the simulator starts with an empty hopper.
    EXPECT_EQ(options->sheets, 0u);
    EXPECT_FALSE(options->duplex);

    // Zero sheets is the default but may not be asked for by name. "--duplex" is refused here
    // although it was accepted above, because it describes sheets and none are being loaded.
    const std::vector<std::vector<std::string>> refused = {
        {"--pid", "01B3", "--sheets", "0"},   {"--pid", "01B3", "--sheets", "10001"},
        {"--pid", "01B3", "--sheets", "two"}, {"--pid", "01B3", "--sheets", "2", "--page-length", "120001"},
        {"--pid", "01B3", "--duplex"},        {"--pid", "01B3", "--page-length", "100"},
    };
    // Only the refusal is checked: error is shared by the whole test, so a message in it could
    // come from an earlier case.
    for (const auto& arguments : refused) {
        EXPECT_FALSE(ParseSimulatorOptions(arguments, &error).has_value())
            << ::testing::PrintToString(arguments);
    }
}

} // namespace
