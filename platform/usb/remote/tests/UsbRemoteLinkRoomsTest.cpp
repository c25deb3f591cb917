// A served device used for long, as a driver uses it: reads as large as the link carries, one
// after the other, many of them let go while they run (cancelled, their pipe cancelled, their
// handle closed) or answered by the device just as they are cancelled. Each read's room in the
// connection's transfer area comes back, so the link carries on however many reads there were;
// and an open the device answers late is still an open.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/usb/remote/link.h"
#include "platform/usb/remote/protocol.h"
#include "platform/win32.h"
#include "platform/winapi/still_image.h"
#include "testing/platform/FreshPrefix.h"
#include "testing/platform/RealTimeWait.h"
#include "testing/platform/ScriptedUsbBackend.h"

namespace link_rooms {
namespace {

using Bytes = std::vector<BYTE>;

const std::u16string kPath = u"\\\\?\\usb#vid_1234&pid_5678#5&78&0&1#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";

// Real time: how long the other side of the link may take to notice something.
constexpr auto kNoticeLimit = std::chrono::seconds(10);
// The largest read there is; a few of them fill the transfer area.
constexpr DWORD kReadBytes = platform::usb_remote::kMaxUsbTransferBytes;
// More reads than the area holds, were their rooms not given back.
constexpr int kRounds = platform::usb_remote::kTransferAreaBytes / kReadBytes + 2;

Bytes Pattern(std::size_t size, BYTE seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<BYTE>(seed + i * 7 + (i >> 12));
    }
    return bytes;
}

// The scripted device, whose opens can answer late and whose next write can hold the serving
// side's thread until the test lets it go: what the client sends and what the device answers in
// the meantime then wait for that thread together.
class SlowDevice : public testing_support::ScriptedUsbBackend {
public:
    void DelayOpens(std::chrono::milliseconds delay) { m_openDelayMs = static_cast<int>(delay.count()); }

    void HoldNextWrite() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bHoldNext = true;
    }
    // True once the held write is on the serving thread.
    bool WaitForHeldWrite() {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kNoticeLimit, [&] { return m_bHolding; });
    }
    void ReleaseWrite() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bHolding = false;
        m_changed.notify_all();
    }

    DWORD Open() override {
        std::this_thread::sleep_for(std::chrono::milliseconds(m_openDelayMs.load()));
        return ScriptedUsbBackend::Open();
    }
    void Submit(const std::shared_ptr<platform::UsbRequest>& request) override {
        if (request->Kind() == platform::UsbRequestKind::BulkOut) {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_bHoldNext) {
                m_bHoldNext = false;
                m_bHolding = true;
                m_changed.notify_all();
                m_changed.wait_for(lock, kNoticeLimit, [&] { return !m_bHolding; });
            }
        }
        ScriptedUsbBackend::Submit(request);
    }

private:
    std::atomic<int> m_openDelayMs{0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_bHoldNext = false;
    bool m_bHolding = false;
};

struct Request {
    Request() { overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr); }
    ~Request() { CloseHandle(overlapped.hEvent); }
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    OVERLAPPED overlapped{};
};

class UsbRemoteLinkRoomsTest : public ::testing::Test {
protected:
    void SetUp() override {
        device = std::make_shared<SlowDevice>();
        // Served, not attached: this process's own opens go through the link.
        ASSERT_TRUE(platform::ServeUsbBackend(kPath, device)) << GetLastError();
    }
    void TearDown() override {
        for (HANDLE handle : handles) {
            CloseHandle(handle);
        }
        platform::StopServingUsbBackend(kPath);
    }

    HANDLE Open() {
        HANDLE handle =
            CreateFileW(kPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            handles.push_back(handle);
        }
        return handle;
    }
    void Close(HANDLE handle) {
        std::erase(handles, handle);
        CloseHandle(handle);
    }

    static void StartRead(HANDLE handle, Request& request, Bytes& buffer) {
        EXPECT_FALSE(
            ReadFile(handle, buffer.data(), static_cast<DWORD>(buffer.size()), nullptr, &request.overlapped));
        EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    }
    // The error (0 for success) and count of a request, waiting at most the notice limit.
    static std::pair<DWORD, DWORD> Outcome(HANDLE handle, Request& request) {
        if (WaitForSingleObject(request.overlapped.hEvent, 10000) != WAIT_OBJECT_0) {
            return {WAIT_TIMEOUT, 0};
        }
        DWORD count = 0;
        const BOOL ok = GetOverlappedResult(handle, &request.overlapped, &count, FALSE);
        return {ok ? 0 : GetLastError(), count};
    }
    // A whole read of the device's answer.
    void ReadAnswered(HANDLE handle, Bytes& buffer, BYTE seed) {
        const Bytes answer = Pattern(kReadBytes, seed);
        device->QueueIn(answer);
        Request read;
        StartRead(handle, read, buffer);
        ASSERT_EQ(Outcome(handle, read), std::make_pair(DWORD{0}, kReadBytes));
        ASSERT_TRUE(buffer == answer);
    }

    platform_tests::FreshPrefix prefix;
    std::shared_ptr<SlowDevice> device;
    std::vector<HANDLE> handles;
};

TEST_F(UsbRemoteLinkRoomsTest, ReadsLetGoWhileTheyRunLeaveTheLinkWorking) {
    const struct {
        const char* name;
        // Lets go of the read started on the handle; may put another handle in its place.
        std::function<void(HANDLE* handle)> letGo;
    } ways[] = {
        {"cancelled", [](HANDLE* handle) { EXPECT_TRUE(CancelIo(*handle)); }},
        {"its pipe cancelled",
         [](HANDLE* handle) {
             DWORD pipe = READ_DATA_PIPE;
             DWORD returned = 0;
             Request control;
             if (!DeviceIoControl(*handle, IOCTL_CANCEL_IO, &pipe, sizeof pipe, nullptr, 0, &returned,
                                  &control.overlapped)) {
                 ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
                 ASSERT_EQ(Outcome(*handle, control).first, 0u);
             }
         }},
        {"its handle closed",
         [this](HANDLE* handle) {
             Close(*handle);
             *handle = Open();
             ASSERT_NE(*handle, INVALID_HANDLE_VALUE) << GetLastError();
         }},
    };
    Bytes buffer(kReadBytes);
    std::size_t reads = 0;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        HANDLE handle = Open();
        ASSERT_NE(handle, INVALID_HANDLE_VALUE) << GetLastError();
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(round);
            // Nothing queued: the device holds the read until it is let go.
            Request read;
            StartRead(handle, read, buffer);
            ASSERT_TRUE(
                platform_tests::WaitUntil([&] { return device->ReadCount() == reads + 1; }, kNoticeLimit))
                << "the read ended with " << Outcome(handle, read).first << " before it reached the device";
            const HANDLE readOn = handle;
            way.letGo(&handle);
            ASSERT_EQ(Outcome(readOn, read).first, ERROR_OPERATION_ABORTED);
            ASSERT_NO_FATAL_FAILURE(ReadAnswered(handle, buffer, static_cast<BYTE>(round)));
            reads += 2;
        }
        Close(handle);
    }
}

TEST_F(UsbRemoteLinkRoomsTest, ReadsAnsweredAsTheyAreCancelledLeaveTheLinkWorking) {
    HANDLE reader = Open();
    HANDLE writer = Open();
    ASSERT_NE(reader, INVALID_HANDLE_VALUE) << GetLastError();
    ASSERT_NE(writer, INVALID_HANDLE_VALUE) << GetLastError();
    const Bytes command = Pattern(24, 1);
    Bytes buffer(kReadBytes);
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        Request read;
        // The read is started and cancelled on a thread of its own: a cancel returns once the
        // serving side has answered it, and that side is held below while the cancel is under way.
        std::atomic<bool> bCancel{false};
        std::thread reading([&] {
            StartRead(reader, read, buffer);
            EXPECT_TRUE(platform_tests::WaitUntil([&] { return bCancel.load(); }, kNoticeLimit));
            EXPECT_TRUE(CancelIo(reader));
        });
        struct Joined {
            std::atomic<bool>& bCancel;
            SlowDevice& device;
            std::thread& thread;
            ~Joined() {
                bCancel = true;
                device.ReleaseWrite();
                thread.join();
            }
        } joined{bCancel, *device, reading};
        ASSERT_TRUE(
            platform_tests::WaitUntil([&] { return device->ReadCount() == 2 * round + 1u; }, kNoticeLimit))
            << "the read did not reach the device";
        // While a write holds the serving side, the device answers the read and the read is
        // cancelled: the answer crosses the cancel, and nobody here takes its bytes.
        device->HoldNextWrite();
        Request write;
        ASSERT_FALSE(WriteFile(writer, command.data(), static_cast<DWORD>(command.size()), nullptr,
                               &write.overlapped));
        ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
        ASSERT_TRUE(device->WaitForHeldWrite());
        device->QueueIn(Pattern(kReadBytes, static_cast<BYTE>(round)));
        bCancel = true;
        // The host ends the read at once; the serving side hears of the cancel once it is let go.
        EXPECT_EQ(Outcome(reader, read).first, ERROR_OPERATION_ABORTED);
        device->ReleaseWrite();
        ASSERT_EQ(Outcome(writer, write), std::make_pair(DWORD{0}, DWORD{24}));
        ASSERT_NO_FATAL_FAILURE(ReadAnswered(reader, buffer, static_cast<BYTE>(round + 100)));
    }
}

TEST_F(UsbRemoteLinkRoomsTest, AnOpenTheDeviceAnswersLateIsAnOpen) {
    // Late, but far within the time the link gives an answer.
    device->DelayOpens(std::chrono::milliseconds(500));
    HANDLE handle = Open();
    ASSERT_NE(handle, INVALID_HANDLE_VALUE) << GetLastError();
    Bytes buffer(kReadBytes);
    ReadAnswered(handle, buffer, 7);
}

} // namespace
} // namespace link_rooms
