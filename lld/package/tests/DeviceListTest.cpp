// The driver package's device list names exactly the products of the driver's table, and the udev
// rule made from a list grants exactly the devices the list names: the ids are written once, in
// the table, and everything that grants or plugs a device follows from it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lld/device/access/ProductTable.h"
#include "platform/usb/installed_device_lists.h"
#include "testing/stack/ProgramRun.h"

namespace {

using IdPair = std::pair<WORD, WORD>;

std::set<IdPair> Pairs(const std::vector<platform::UsbDeviceId>& devices) {
    std::set<IdPair> pairs;
    for (const platform::UsbDeviceId& id : devices) {
        pairs.emplace(id.vendorId, id.productId);
    }
    return pairs;
}

// The (vendor, product) pairs a rule grants: its lines that give the node to the seat and the group.
std::set<IdPair> Granted(const std::string& rule) {
    static const std::regex line(
        R"re(ATTR\{idVendor\}=="([0-9a-f]{4})", ATTR\{idProduct\}=="([0-9a-f]{4})", TAG\+="uaccess", GROUP="scanner", MODE="0660")re");
    std::set<IdPair> pairs;
    for (auto it = std::sregex_iterator(rule.begin(), rule.end(), line); it != std::sregex_iterator(); ++it) {
        pairs.emplace(static_cast<WORD>(std::stoul((*it)[1], nullptr, 16)),
                      static_cast<WORD>(std::stoul((*it)[2], nullptr, 16)));
    }
    return pairs;
}

class DeviceListTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() / ("devicelist-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    test_programs::ProgramRun PrintRule(const std::string& list) {
        return test_programs::RunProgram("/bin/bash", {KRN_UDEV_RULE_SCRIPT, "--print", "--list", list},
                                         folder, std::chrono::seconds(60));
    }

    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = (folder / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::filesystem::path folder;
};

TEST_F(DeviceListTest, ThePackageListNamesEveryProductOfTheTableAndHowToGrantThem) {
    std::string error;
    const std::optional<platform::DeviceList> list = platform::ReadDeviceList(KRN_DRIVER_DEVICE_LIST, &error);
    ASSERT_TRUE(list) << error;
    std::vector<platform::UsbDeviceId> expected;
    for (const engine_commands::ProductTraits& product : engine_commands::kProducts) {
        expected.push_back({static_cast<WORD>(engine_commands::kCompatibleVendorId),
                            static_cast<WORD>(product.dwProductId)});
    }
    EXPECT_EQ(list->devices, expected);
    EXPECT_EQ(list->udevRule.rfind("/etc/udev/rules.d/", 0), 0u) << list->udevRule;
    EXPECT_TRUE(std::filesystem::exists(list->grantCommand)) << list->grantCommand;
}

TEST_F(DeviceListTest, TheUdevRuleGrantsExactlyTheDevicesOfTheList) {
    std::string error;
    const std::optional<platform::DeviceList> package =
        platform::ReadDeviceList(KRN_DRIVER_DEVICE_LIST, &error);
    ASSERT_TRUE(package) << error;
    // The package's own list, and one of another vendor beside it: the rule follows the list.
    platform::DeviceList other;
    other.devices = {{0x1234, 0x00AB}, {0xF2C4, 0x01B3}};
    other.udevRule = package->udevRule; // the script installs no other rule
    const std::pair<std::string, const platform::DeviceList*> lists[] = {
        {KRN_DRIVER_DEVICE_LIST, &*package},
        {Write("other.devices", platform::FormatDeviceList(other)), &other},
    };
    for (const auto& [path, list] : lists) {
        SCOPED_TRACE(path);
        const test_programs::ProgramRun printed = PrintRule(path);
        ASSERT_EQ(printed.exitCode, 0) << printed.err;
        EXPECT_EQ(Granted(printed.out), Pairs(list->devices)) << printed.out;
    }
}

TEST_F(DeviceListTest, NoRuleIsMadeFromAListThatGrantsNothing) {
    const std::string cases[] = {
        "udev-rule /etc/udev/rules.d/70-empty.rules\n", // no device
        "device USB\\VID_F2C4&PID_01B3\n",              // nowhere to install the rule
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        const test_programs::ProgramRun printed = PrintRule(Write("case.devices", text));
        EXPECT_EQ(printed.exitCode, 1);
        EXPECT_EQ(printed.out, "");
        EXPECT_NE(printed.err.find("install-udev-rule: "), std::string::npos) << printed.err;
    }
    EXPECT_EQ(PrintRule((folder / "missing.devices").string()).exitCode, 1);
}

} // namespace
