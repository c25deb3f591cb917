// The USB device object over the scripted link: the ids from the path, pipe requests and their
// repair, and the opens that flush what the device still holds.
#include <functional>
#include <memory>

#include "LinkFixture.h"
#include "lld/device/access/USBDevice.h"
#include "platform/kernel32/clock.h"
#include "platform/text/unicode.h"
#include "platform/usb/backend.h"

namespace lld_device_tests {
namespace {

const std::u16string kUsbFeature = u"USB Device";
const std::u16string kUsbDataFeature = u"USB Device.Data";

using USBDeviceTest = DeviceOnLinkTest<CUSBDevice>;

TEST_F(USBDeviceTest, IdsFollowThePath) {
    EXPECT_EQ(device.GetVendorId(), 0xF2C4u);
    EXPECT_EQ(device.GetProductId(), 0x01B3u);
    EXPECT_TRUE(Logged(kUsbFeature, u"Detected VID = 0xF2C4, PID = 0x01B3"));

    const struct {
        std::u16string path;
        DWORD vendor;
        DWORD product;
    } cases[] = {
        {u"\\\\?\\usb#pid_01ce&vid_4a#1#{x}", 0x004A, 0x01CE},
        {u"\\\\?\\usb#VID_1234&PID_5678#1#{x}", 0x004A, 0x01CE}, // upper case is not read
        {u"\\\\?\\usb#vid_&pid_zz#1#{x}", 0x004A, 0x01CE},       // no digits
        {u"\\\\?\\usb#vid_ABcd&pid_1#1#{x}", 0xABCD, 0x0001},
    };
    for (const auto& c : cases) {
        device.SetUniqueName(c.path);
        EXPECT_EQ(device.GetVendorId(), c.vendor) << platform::Utf16ToUtf8(c.path);
        EXPECT_EQ(device.GetProductId(), c.product) << platform::Utf16ToUtf8(c.path);
    }
}

TEST_F(USBDeviceTest, PipeRequestsCarryThePipeType) {
    ASSERT_TRUE(device.Open());
    EXPECT_TRUE(device.ResetPipe(READ_DATA_PIPE));
    EXPECT_TRUE(device.CancelPipeIo(WRITE_DATA_PIPE));
    link->FailNext(Target::Control, ERROR_GEN_FAILURE);
    EXPECT_FALSE(device.ResetPipe(WRITE_DATA_PIPE)); // no retries, so no repair either
    EXPECT_EQ(link->Trace(), (Trace{"open", "reset 1", "cancel 2", "reset 2"}));
    EXPECT_TRUE(Logged(kUsbFeature, u"Executing Reset on Pipe 1"));
    EXPECT_TRUE(Logged(kUsbFeature, u"Executing Cancel IO on Pipe 2"));
}

TEST_F(USBDeviceTest, GeneralFailureResetsThePipeOfItsDirection) {
    const BYTE data[8] = {};
    BYTE buffer[8] = {};
    auto read = [&] { return device.Read(buffer, sizeof(buffer), true) != 0; };
    auto write = [&] { return device.Write(data, sizeof(data), true) != 0; };
    auto control = [&] {
        DWORD pipe = READ_DATA_PIPE;
        return device.DeviceIoControl(IOCTL_CANCEL_IO, &pipe, 4, nullptr, 0, nullptr, true);
    };
    const struct {
        const char* name;
        std::function<bool()> transfer;
        std::function<void(testing_support::ScriptedUsbBackend&)> script;
        bool expected;
        Trace expectedTrace;
    } cases[] = {
        {"read",
         read,
         [](auto& l) {
             l.FailNext(Target::BulkIn, ERROR_GEN_FAILURE);
             l.QueueIn({1});
         },
         true,
         {"in 8", "reset 1", "in 8"}},
        {"write",
         write,
         [](auto& l) { l.FailNext(Target::BulkOut, ERROR_GEN_FAILURE); },
         true,
         {"out 8", "reset 2", "out 8"}},
        {"device control counts as a write",
         control,
         [](auto& l) { l.FailNext(Target::Control, ERROR_GEN_FAILURE); },
         true,
         {"cancel 1", "reset 2", "cancel 1"}},
        {"second failure is not repaired",
         write,
         [](auto& l) {
             l.FailNext(Target::BulkOut, ERROR_GEN_FAILURE);
             l.FailNext(Target::BulkOut, ERROR_GEN_FAILURE);
         },
         false,
         {"out 8", "reset 2", "out 8"}},
        {"failed reset ends the transfer",
         write,
         [](auto& l) {
             l.FailNext(Target::BulkOut, ERROR_GEN_FAILURE);
             l.FailNext(Target::Control, ERROR_GEN_FAILURE);
         },
         false,
         {"out 8", "reset 2"}},
    };
    ASSERT_TRUE(device.Open());
    for (const auto& c : cases) {
        link->ClearRecord();
        c.script(*link);
        EXPECT_EQ(c.transfer(), c.expected) << c.name;
        EXPECT_EQ(link->Trace(), c.expectedTrace) << c.name;
    }
    EXPECT_TRUE(Logged(kUsbFeature, u"Try something here"));
}

TEST_F(USBDeviceTest, PlainOpenSendsNoPipeRequest) {
    device.SetTimeout(1234);
    EXPECT_TRUE(device.Open(false));
    EXPECT_EQ(link->Trace(), (Trace{"open"}));
    EXPECT_EQ(device.GetTimeout(), 1234u);
}

TEST_F(USBDeviceTest, FlushingOpenOfAQuietDevice) {
    device.SetTimeout(1234);
    log.Log().Clear();
    EXPECT_TRUE(device.Open(true));
    EXPECT_EQ(link->Trace(),
              (Trace{"open", "reset 2", "reset 1", "in 1024", "abort in", "reset 2", "reset 1"}));
    EXPECT_EQ(device.GetTimeout(), DEVICE_DEFAULT_TIMEOUT_MS);
    const auto data = Lines(kUsbDataFeature);
    EXPECT_EQ(std::count(data.begin(), data.end(), u"Timeout set to 100 ms"), 1);
    EXPECT_EQ(data.back(), u"Timeout set to 10000 ms");
}

TEST_F(USBDeviceTest, FlushingOpenReadsStaleBytesAway) {
    // The flush's half minute must outlast five reads on a loaded machine: 3 s here.
    ASSERT_TRUE(platform::SetClockSpeed(10));
    link->QueueIn(Bytes(3000, 0xEE));
    link->QueueIn({0xEE});
    ASSERT_TRUE(device.Open(true));
    EXPECT_EQ(link->ReadCount(), 5u); // 1024, 1024, 952, 1, then nothing
    link->QueueIn({0x01, 0x02});
    BYTE buffer[16] = {};
    EXPECT_EQ(device.Read(buffer, sizeof(buffer), false), 2u);
    EXPECT_EQ(buffer[0], 0x01);
}

// A link whose first read comes back only after the host was held up for longer than the flush's
// half minute, as a loaded machine may hold up the thread of a flushing open.
class HostHeldUpLink final : public testing_support::ScriptedUsbBackend {
public:
    void Submit(const std::shared_ptr<platform::UsbRequest>& request) override {
        if (request->Kind() == platform::UsbRequestKind::BulkIn && !m_bHeldUp) {
            m_bHeldUp = true;
            EXPECT_TRUE(platform::AdvanceClock(40000));
        }
        ScriptedUsbBackend::Submit(request);
    }

private:
    bool m_bHeldUp = false;
};

class HeldUpFlushTest : public USBDeviceTest {
protected:
    HeldUpFlushTest() { link = std::make_shared<HostHeldUpLink>(); }
};

// What the last host left is a few transfers: the open reads them away however late its reads
// come back, and the device, quiet after them, is open.
TEST_F(HeldUpFlushTest, AFlushHeldUpByTheHostStillDrainsTheDevice) {
    link->QueueIn(Bytes(108, 0xEE));
    link->QueueIn(Bytes(16, 0xEE));
    const ULONGLONG start = GetTickCount64();
    EXPECT_TRUE(device.Open(true));
    EXPECT_GE(GetTickCount64() - start, 40000u);
    EXPECT_EQ(link->ReadCount(), 3u); // 108, 16, then nothing
    EXPECT_NE(device.GetHandle(), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(Logged(kUsbFeature, u"Flushing open failed because the device kept sending"));
}

TEST_F(USBDeviceTest, FailedOpenSendsNoPipeRequest) {
    link->SetOpenError(ERROR_ACCESS_DENIED);
    EXPECT_FALSE(device.Open(true));
    EXPECT_EQ(link->Trace(), (Trace{"open"}));
    EXPECT_EQ(device.GetLastDeviceError(), ERROR_ACCESS_DENIED);
}

// A device that keeps sending, however slowly (a byte at every read here), holds the open for no
// more than half a minute of platform time, long before a million reads have come back.
TEST_F(USBDeviceTest, FlushThatNeverDrainsEndsWithTheDeviceClosed) {
    link->RepeatIn(Bytes(1, 0xAB));
    const ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(device.Open(true));
    EXPECT_GE(GetTickCount64() - start, 30000u);
    EXPECT_EQ(device.GetHandle(), INVALID_HANDLE_VALUE);
    EXPECT_LT(link->ReadCount(), 0x100000u);
    EXPECT_TRUE(Logged(kUsbFeature, u"Flushing open failed because the device kept sending"));
    const Trace trace = link->Trace();
    EXPECT_EQ(Trace(trace.end() - 3, trace.end()), (Trace{"reset 2", "reset 1", "close"}));
    EXPECT_EQ(device.GetTimeout(), DEVICE_DEFAULT_TIMEOUT_MS);
}

} // namespace
} // namespace lld_device_tests
