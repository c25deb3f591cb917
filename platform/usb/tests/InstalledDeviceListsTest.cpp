// The device lists a prefix's driver packages lay: what a list file may say, a list installed
// whole and found again, and files that are no list naming nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/usb/installed_device_lists.h"

namespace {

using platform::DeviceList;
using platform::UsbDeviceId;

// These tests take device lists from text to lookup: parsing and formatting first, then installing
// into the prefix's folder, loading everything there and asking which list names a device. The
// second test works on the real folder, so it empties it first and then follows the stamp as files
// are added. A file with one bad line counts as a problem and contributes no devices.
TEST(InstalledDeviceListsTest, ParsesDevicesAndAdviceAndRefusesWhatIsNoList) {
    std::string error;
    const std::optional<DeviceList> list = platform::ParseDeviceList(
        "# a package\r\n\n  device USB\\VID_1234&PID_5678\r\ndevice usb\\vid_1234&pid_00ab\n"
        "device USB\\VID_1234&PID_5678\nudev-rule /etc/udev/rules.d/70-x.rules\n"
        "grant-command /opt/x/grant.sh --all",
        &error);
    ASSERT_TRUE(list) << error;
    // Three device lines give two entries: the third repeats the first and is dropped. Keywords
    // may be indented, ids are read without regard to case, and lines may end in CR LF or, for the
    // last one, in nothing.
    EXPECT_EQ(list->devices, (std::vector<UsbDeviceId>{{0x1234, 0x5678}, {0x1234, 0x00AB}}));
    EXPECT_EQ(list->udevRule, "/etc/udev/rules.d/70-x.rules");
    EXPECT_EQ(list->grantCommand, "/opt/x/grant.sh --all");
    // What is written is read back the same.
    const std::optional<DeviceList> again =
        platform::ParseDeviceList(platform::FormatDeviceList(*list, {"c"}), &error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(again->devices, list->devices);
    EXPECT_EQ(again->grantCommand, list->grantCommand);

    const struct {
        const char* text;
        const char* reason;
    } refused[] = {
        {"device USB\\VID_1234&PID_01B\n", "line 1: \"USB\\VID_1234&PID_01B\" is no"},
        {"device USB\\VID_1234&PID_01BG\n", "is no USB\\VID_vvvv&PID_pppp"},
        {"device USB\\VID_1234\n", "is no USB"},
        {"device PCI\\VEN_1234&DEV_5678\n", "is no USB"},
        {"# ok\ndevice\n", "line 2: \"device\" without a value"},
        {"driver scanlld\n", "line 1: unknown entry \"driver\""},
    };
    for (const auto& entry : refused) {
        SCOPED_TRACE(entry.text);
        error.clear();
        EXPECT_FALSE(platform::ParseDeviceList(entry.text, &error));
        EXPECT_NE(error.find(entry.reason), std::string::npos) << error;
    }
    // One byte over the limit. The text is a single comment line, so its length is what gets it
    // refused.
    EXPECT_FALSE(platform::ParseDeviceList(std::string(platform::kMaxDeviceListBytes + 1, '#'), &error));
}

TEST(InstalledDeviceListsTest, AnInstalledListNamesItsDevicesAndABrokenFileNamesNone) {
    std::error_code ec;
    // With an error code passed in, a folder that cannot be removed does not throw; the two checks
    // below catch leftovers.
    std::filesystem::remove_all(platform::InstalledDeviceListFolder(), ec);
    EXPECT_TRUE(platform::LoadInstalledDeviceLists().lists.empty());
    EXPECT_EQ(platform::InstalledDeviceListsStamp(), "");

    DeviceList list;
    list.devices = {{0x1234, 0x9ABC}};
    list.grantCommand = "grant";
    std::string error;
    ASSERT_TRUE(platform::InstallDeviceList("pkg", list, &error)) << error;
    const std::string stamp = platform::InstalledDeviceListsStamp();
    EXPECT_NE(stamp, "");
    // The same list again leaves the file as it was.
    ASSERT_TRUE(platform::InstallDeviceList("pkg", list, &error)) << error;
    // An equal stamp means that installing the same list again does not look like a change.
    EXPECT_EQ(platform::InstalledDeviceListsStamp(), stamp);
    std::ofstream(std::filesystem::path(platform::InstalledDeviceListFolder()) / "broken.devices")
        << "device USB\\VID_0001&PID_0002\nnonsense here\n";
    // Not a list's name: passed over.
    std::ofstream(std::filesystem::path(platform::InstalledDeviceListFolder()) / "notes.txt")
        << "device USB\\VID_0003&PID_0004\n";

    const platform::InstalledDeviceLists installed = platform::LoadInstalledDeviceLists();
    EXPECT_NE(platform::InstalledDeviceListsStamp(), stamp);
    // Only pkg counts as a list; broken.devices becomes the one problem, and notes.txt is in
    // neither.
    ASSERT_EQ(installed.lists.size(), 1u);
    ASSERT_EQ(installed.problems.size(), 1u);
    EXPECT_NE(installed.problems[0].find("broken.devices: line 2"), std::string::npos)
        << installed.problems[0];
    const DeviceList* naming = installed.Naming({0x1234, 0x9ABC});
    ASSERT_NE(naming, nullptr);
    EXPECT_EQ(naming->grantCommand, "grant");
    EXPECT_EQ(installed.Naming({0x1234, 0x5678}), nullptr);
    // The first line of broken.devices is a valid device, but the bad second line discards the
    // whole file.
    EXPECT_EQ(installed.Naming({0x0001, 0x0002}), nullptr);
    EXPECT_EQ(installed.Naming({0x0003, 0x0004}), nullptr);
}

} // namespace
