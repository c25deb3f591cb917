// The project's udev rule grants access to exactly the supported products (the one table the
// simulator and the bus watch use), so a supported scanner is never left out and nothing else is taken in.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/usb/supported_scanners.h"

namespace {

TEST(UdevRuleTest, NamesTheVendorAndEveryCompatibleProduct) {
    std::ifstream file(KRN_UDEV_RULE);
    ASSERT_TRUE(file.good()) << KRN_UDEV_RULE;
    std::stringstream text;
    text << file.rdbuf();
    const std::string rule = text.str();
    char vendor[16];
    std::snprintf(vendor, sizeof vendor, "\"%04x\"", platform::kScannerVendorId);
    EXPECT_NE(rule.find(std::string("ATTR{idVendor}!=") + vendor), std::string::npos);
    const std::size_t start = rule.find("ATTR{idProduct}==\"");
    ASSERT_NE(start, std::string::npos);
    const std::size_t from = start + 18;
    const std::string products = rule.substr(from, rule.find('"', from) - from);
    std::string expected;
    for (WORD product : platform::kScannerProducts) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04x", product);
        expected += (expected.empty() ? "" : "|") + std::string(hex);
    }
    EXPECT_EQ(products, expected);
}

} // namespace
