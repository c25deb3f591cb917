// Finding the plugged scanners: a device path matched against vendor and product ids, no imaging
// device at all, and the scanners in the order of the enumeration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lld/device/access/DeviceInterfaces.h"
#include "lld/device/access/ScannerEnum.h"
#include "platform/text/unicode.h"
#include "testing/support/FakeLogObject.h"
#include "testing/support/LogLevels.h"

namespace {

const std::u16string kEnumeratorFeature = u"Scanner Enumerator";

// An attached device of the imaging class with the USB ids and instance given.
platform::DeviceRecord ImagingDevice(const std::u16string& ids, const std::u16string& instance) {
    platform::DeviceRecord record;
    record.instanceId = u"USB\\" + ids + u"\\" + instance;
    record.setupClass = kImagingInterfaceClass;
    record.hardwareIds = {u"USB\\" + ids};
    record.interfaces = {platform::DeviceInterface{kImagingInterfaceClass, u""}};
    return record;
}

class ScannerEnumTest : public ::testing::Test {
protected:
    void SetUp() override { testing_support::SetFeatureLevels(log.Log(), kEnumeratorFeature, 7, 7); }
    void TearDown() override {
        for (const std::u16string& instance : plugged) {
            platform::UnplugDevice(instance);
        }
    }

    std::u16string PlugIn(const std::u16string& ids, const std::u16string& instance) {
        const platform::DeviceRecord record = ImagingDevice(ids, instance);
        EXPECT_TRUE(platform::PlugInDevice(record));
        plugged.push_back(record.instanceId);
        return platform::DeviceInterfacePath(record.instanceId, kImagingInterfaceClass);
    }

    testing_support::ScopedFakeLog log;
    std::vector<std::u16string> plugged;
};

TEST_F(ScannerEnumTest, PathsMatchByLowerCaseIdTexts) {
    const struct {
        DWORD vendor;
        DWORD product;
        std::u16string path;
        bool expected;
    } cases[] = {
        {0xF2C4, 0x01B3, u"\\\\?\\usb#vid_f2c4&pid_01b3#1#{x}", true},
        {0xF2C4, 0x01B3, u"\\\\?\\usb#vid_f2c4&pid_01a9#1#{x}", false},
        {0xF2C4, 0x01B3, u"\\\\?\\usb#VID_F2C4&pid_01b3#1#{x}", false},
        {0xF2C4, 0x01B3, u"\\\\?\\usb#pid_01b3#vid_f2c4#{x}", true}, // the parts need not be adjacent
        {0xF2C4, 0xFFFF, u"\\\\?\\usb#vid_f2c4&pid_01a9#1#{x}", true},
        {0xFFFF, 0x01B3, u"\\\\?\\usb#vid_ffff&pid_01b3#1#{x}", false},
        {0xFFFF, 0xFFFF, u"\\\\?\\usb#vid_ffff&pid_ffff#1#{x}", false},
        {0x004A, 0xFFFF, u"\\\\?\\usb#vid_004a&pid_0001#1#{x}", true},
        {0x004A, 0xFFFF, u"\\\\?\\usb#vid_4a&pid_0001#1#{x}", false},
    };
    for (const auto& c : cases) {
        CScannerEnum scanners;
        scanners.SetVendorId(c.vendor);
        scanners.SetProductId(c.product);
        EXPECT_EQ(scanners.IsMatchingDevice(c.path), c.expected) << platform::Utf16ToUtf8(c.path);
    }
}

TEST_F(ScannerEnumTest, NoImagingDeviceGivesAnEmptyList) {
    CScannerEnum scanners;
    scanners.SetVendorId(0xF2C4);
    scanners.SetProductId(0x01B3);
    EXPECT_FALSE(scanners.FindScanners());
    EXPECT_TRUE(scanners.GetFoundPaths().empty());
    EXPECT_EQ(log.Log().Messages(), std::vector<std::u16string>{u"FindScanners Exit [FALSE]"});
}

TEST_F(ScannerEnumTest, FindsThePluggedScannersInEnumerationOrder) {
    const std::u16string second = PlugIn(u"VID_F2C4&PID_01B3", u"5&3C4D&0&2");
    const std::u16string other = PlugIn(u"VID_F2C4&PID_01A9", u"5&5E6F&0&3");
    const std::u16string first = PlugIn(u"VID_F2C4&PID_01B3", u"5&1A2B&0&1");
    CScannerEnum scanners;
    scanners.SetVendorId(0xF2C4);
    scanners.SetProductId(0x01B3);
    EXPECT_TRUE(scanners.FindScanners());
    EXPECT_EQ(scanners.GetFoundPaths(), (std::vector<std::u16string>{second, first}));
    EXPECT_EQ(log.Log().Messages(),
              (std::vector<std::u16string>{u"Device " + second + u" recognized, adding to list",
                                           u"Device " + other + u" not recognized, skipping",
                                           u"Device " + first + u" recognized, adding to list",
                                           u"FindScanners Exit [TRUE]"}));

    // A second walk starts afresh and no longer lists a device that has left.
    platform::UnplugDevice(u"USB\\VID_F2C4&PID_01B3\\5&3C4D&0&2");
    EXPECT_TRUE(scanners.FindScanners());
    EXPECT_EQ(scanners.GetFoundPaths(), std::vector<std::u16string>{first});
}

} // namespace
