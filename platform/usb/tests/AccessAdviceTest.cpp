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
    const char* grantCommand;
    const char* says;
};

constexpr char kInstaller[] = "/opt/krn/scripts/install-udev-rule.sh";

class AccessAdviceTest : public ::testing::TestWithParam<AdviceCase> {};

// The advice follows what the installation wrote with the list: a rule already in place points
// at udev and the account, a rule not yet in place at the command that installs it, when that
// command is the project's installer and nothing else; any other command is never named.
TEST_P(AccessAdviceTest, ComesFromWhatTheListSays) {
    const std::filesystem::path rule = std::filesystem::path(testing::TempDir()) / "70-advice-test.rules";
    std::filesystem::remove(rule);
    if (GetParam().bRuleInstalled) {
        std::ofstream(rule) << "# a rule\n";
    }
    platform::DeviceList list;
    list.udevRule = rule.string();
    list.grantCommand = GetParam().grantCommand;
    const std::string advice = platform::AccessAdvice(list);
    EXPECT_NE(advice.find(GetParam().says), std::string::npos) << advice;
    if (GetParam().grantCommand[0] != '\0' && std::string(GetParam().says).find('(') == std::string::npos) {
        EXPECT_EQ(advice.find(GetParam().grantCommand), std::string::npos) << advice;
    }
    std::filesystem::remove(rule);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, AccessAdviceTest,
    ::testing::Values(
        AdviceCase{"rule_installed", true, kInstaller, " is installed: is the udev daemon running"},
        AdviceCase{"rule_to_install", false, kInstaller, "(/opt/krn/scripts/install-udev-rule.sh) and plug"},
        AdviceCase{"nothing_named", false, "", "grant this account access"},
        AdviceCase{"another_program", false, "/bin/sh", "grant this account access"},
        AdviceCase{"the_installer_with_more", false, "/opt/krn/scripts/install-udev-rule.sh; rm -rf ~",
                   "grant this account access"},
        AdviceCase{"the_installer_by_a_detour", false, "/tmp/../opt/krn/scripts/install-udev-rule.sh",
                   "grant this account access"},
        AdviceCase{"a_relative_installer", false, "scripts/install-udev-rule.sh",
                   "grant this account access"},
        AdviceCase{"a_script_of_that_name_alone", false, "/install-udev-rule.sh",
                   "grant this account access"}),
    [](const ::testing::TestParamInfo<AdviceCase>& param) { return param.param.name; });

} // namespace
