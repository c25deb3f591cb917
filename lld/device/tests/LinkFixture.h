// A scripted scanner link attached at a device path, a fake log object with every level of the
// device classes on, and a platform clock fast enough that the ten-second device time-outs pass
// in milliseconds; and a device object of the class under test named for that link.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "testing/platform/ScriptedUsbBackend.h"
#include "testing/support/FakeLogObject.h"
#include "testing/support/LogLevels.h"

namespace lld_device_tests {

using Bytes = std::vector<BYTE>;
using Trace = std::vector<std::string>;
using Target = testing_support::ScriptedUsbBackend::Target;

inline const std::u16string kScannerPath =
    u"\\\\?\\usb#vid_f2c4&pid_01b3#5&1a2b&0&1#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";
inline const std::u16string kSecondScannerPath =
    u"\\\\?\\usb#vid_f2c4&pid_01b3#5&3c4d&0&2#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::AttachUsbBackend(kScannerPath, link));
        for (const char16_t* feature : {u"Device Driver", u"USB Device", u"Engine Device"}) {
            testing_support::SetFeatureLevels(log.Log(), feature, 7, 7);
        }
        ASSERT_TRUE(platform::SetClockSpeed(1000));
    }
    void TearDown() override {
        platform::SetClockSpeed(1);
        platform::DetachUsbBackend(kScannerPath);
    }

    // The message texts of the lines logged under the feature, in order.
    std::vector<std::u16string> Lines(const std::u16string& feature) {
        std::vector<std::u16string> lines;
        for (const auto& line : log.Log().Lines()) {
            if (line.feature == feature) {
                lines.push_back(line.message);
            }
        }
        return lines;
    }
    bool Logged(const std::u16string& feature, const std::u16string& message) {
        const auto lines = Lines(feature);
        return std::find(lines.begin(), lines.end(), message) != lines.end();
    }

    testing_support::ScopedFakeLog log;
    std::shared_ptr<testing_support::ScriptedUsbBackend> link =
        std::make_shared<testing_support::ScriptedUsbBackend>();
};

// A device object of the class under test, named for the scripted link and closed after each test.
template <class Device> class DeviceOnLinkTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        device.SetUniqueName(kScannerPath);
    }
    void TearDown() override {
        device.Close();
        LinkTest::TearDown();
    }

    Device device;
};

} // namespace lld_device_tests
