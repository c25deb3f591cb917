#include <gtest/gtest.h>

#include "sim/program/SimulatorOptions.h"

namespace {

using scannersim::ParseSimulatorOptions;

TEST(SimulatorOptionsTest, TakesAProductIdAndAnInstance) {
    std::string error;
    auto options = ParseSimulatorOptions({"--pid", "01b3"}, &error);
    ASSERT_TRUE(options.has_value()) << error;
    EXPECT_EQ(options->productId, 0x01B3);
    EXPECT_EQ(options->instance, u"SIM0001");

    options = ParseSimulatorOptions({"--instance", "5&1A2B3C4&0&7", "--pid", "FFFF"}, &error);
    ASSERT_TRUE(options.has_value()) << error;
    EXPECT_EQ(options->productId, 0xFFFF);
    EXPECT_EQ(options->instance, u"5&1A2B3C4&0&7");
}

TEST(SimulatorOptionsTest, RefusesWhatCannotMakeADevicePath) {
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
        std::string error;
        EXPECT_FALSE(ParseSimulatorOptions(arguments, &error).has_value())
            << ::testing::PrintToString(arguments);
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
