// The advice for a node this account may not open, by what the installation wrote with the list.
#include "platform/usb/access_advice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct AdviceCase {
    const char* name;
    bool bRuleInstalled;
    bool bGrantCommand;
    const char* says;
};

class AccessAdviceTest : public ::testing::TestWithParam<AdviceCase> {};

// The advice follows what the installation wrote with the list: a rule already in place points
// at udev and the account, a rule not yet in place at the command that installs it.
TEST_P(AccessAdviceTest, ComesFromWhatTheListSays) {
    const std::filesystem::path rule = std::filesystem::path(testing::TempDir()) / "70-advice-test.rules";
    std::filesystem::remove(rule);
    if (GetParam().bRuleInstalled) {
        std::ofstream(rule) << "# a rule\n";
    }
    platform::DeviceList list;
    list.udevRule = rule.string();
    if (GetParam().bGrantCommand) {
        list.grantCommand = "install-the-rule --now";
    }
    const std::string advice = platform::AccessAdvice(list);
    EXPECT_NE(advice.find(GetParam().says), std::string::npos) << advice;
    std::filesystem::remove(rule);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, AccessAdviceTest,
    ::testing::Values(AdviceCase{"rule_installed", true, true, " is installed: is the udev daemon running"},
                      AdviceCase{"rule_to_install", false, true, "(install-the-rule --now) and plug"},
                      AdviceCase{"nothing_named", false, false, "grant this account access"}),
    [](const ::testing::TestParamInfo<AdviceCase>& param) { return param.param.name; });

} // namespace
