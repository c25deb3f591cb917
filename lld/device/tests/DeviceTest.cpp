// The device object over the scripted link: opening and closing, a new path, transfers with
// their time-outs and failures, the repair of a disconnection, device control and waits.
#include <functional>

#include "LinkFixture.h"
#include "lld/device/access/Device.h"
#include "platform/text/unicode.h"

namespace lld_device_tests {
namespace {

// Drives one device object against a scripted link and compares what the caller gets (result, last
// error, buffer) with what the platform saw (the link's trace) and what was logged. The link is
// scripted before the call under test, since a transfer takes its answer or failure from that
// script. Clearing the trace or the log after set-up keeps the opening steps out of the
// comparison. The tables reuse one device for their rows, so state that outlives a row, such as
// the time-out or an open handle, has to be set again at its start.
const std::u16string kDeviceFeature = u"Device Driver";
const std::u16string kDeviceDataFeature = u"Device Driver.Data";

using DeviceTest = DeviceOnLinkTest<CDevice>;

// Opening an open device keeps its handle and closing a closed one does nothing, so two calls of
// each leave one open and one close in the trace. The log tells them apart: the second Close
// writes its entry line but no handle line.
TEST_F(DeviceTest, OpenAndCloseReachThePlatformOnlyWhenNeeded) {
    ASSERT_TRUE(device.Open());
    const HANDLE handle = device.GetHandle();
    EXPECT_TRUE(device.Open());
    EXPECT_EQ(device.GetHandle(), handle);
    device.Close();
    device.Close();
    EXPECT_EQ(device.GetHandle(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(link->Trace(), (Trace{"open", "close"}));

    // The log prints the low 32 bits of the handle, so the expected text goes through the same
    // cast.
    const std::u16string handleText = CLogInterface::Format(u"0x%X", static_cast<DWORD>(UINT_PTR(handle)));
    EXPECT_EQ(Lines(kDeviceFeature),
              (std::vector<std::u16string>{u"Device Open Entered", u"Device Open Exit Handle " + handleText,
                                           u"Device Open Entered", u"Device Open Exit Handle " + handleText,
                                           u"Close Device called", u"Closing Device Handle " + handleText,
                                           u"Close Device called"}));
}

TEST_F(DeviceTest, FailedOpenKeepsThePlatformError) {
    // No backend is attached at the second path here, so the platform answers
    // ERROR_FILE_NOT_FOUND, which is the 0x00000002 in the log line.
    const std::u16string missing = kSecondScannerPath;
    device.SetUniqueName(missing);
    EXPECT_FALSE(device.Open());
    EXPECT_EQ(device.GetLastDeviceError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(device.GetHandle(), INVALID_HANDLE_VALUE);
    EXPECT_TRUE(
        Logged(kDeviceFeature, u"Device Open failed.\nDevice " + missing + u".\nGetLastError = 0x00000002"));
}

TEST_F(DeviceTest, NewPathReopensAnOpenDeviceOnly) {
    auto second = std::make_shared<testing_support::ScriptedUsbBackend>();
    ASSERT_TRUE(platform::AttachUsbBackend(kSecondScannerPath, second));
    ASSERT_TRUE(device.Open());
    log.Log().Clear();

    // Setting the path the device already has is no change: nothing is logged, and the open handle
    // stays.
    device.SetUniqueName(kScannerPath);
    EXPECT_TRUE(log.Log().Lines().empty());
    EXPECT_EQ(link->Trace(), (Trace{"open"}));

    // With the device open, a new path closes the old link and opens the new one within the call,
    // so the caller need not call Open again.
    device.SetUniqueName(kSecondScannerPath);
    EXPECT_EQ(device.GetUniqueName(), kSecondScannerPath);
    EXPECT_EQ(link->Trace(), (Trace{"open", "close"}));
    EXPECT_EQ(second->Trace(), (Trace{"open"}));
    EXPECT_EQ(Lines(kDeviceDataFeature).front(), u"SetUniqueName called with " + kSecondScannerPath);
    EXPECT_TRUE(Logged(kDeviceFeature, u"UniqueNameChanged Entered, closing and re-opening device"));
    EXPECT_TRUE(Logged(kDeviceFeature, u"UniqueNameChanged Exit"));

    device.Close();
    // On a closed device the path is merely stored. The first link's trace therefore still ends
    // with the close from the earlier switch.
    device.SetUniqueName(kScannerPath);
    EXPECT_EQ(device.GetHandle(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(link->Trace(), (Trace{"open", "close"}));
    // FailedOpenKeepsThePlatformError counts on nothing answering at this path, so the backend
    // must not stay attached.
    platform::DetachUsbBackend(kSecondScannerPath);
}

// One transfer of each kind through the device, with the script given before it.
struct TransferCase {
    const char* name;
    std::function<void(testing_support::ScriptedUsbBackend&)> script;
    DWORD timeout;
    std::function<DWORD(CDevice&, BYTE*)> transfer; // answers the count or the success
    DWORD expectedResult;
    DWORD expectedError;
    Trace expectedTrace;
    Bytes expectedBuffer; // the first bytes of the caller's 8-byte buffer, filled with CCh before
};

DWORD ReadInto(CDevice& device, BYTE* buffer) {
    return device.Read(buffer, 8, true);
}

DWORD WriteFrom(CDevice& device, BYTE* buffer) {
    return device.Write(buffer, 8, true);
}

// Brings device control into the shape of the transfer table: 1 for success, 0 otherwise. The
// returned count starts as 0xDEAD, so success also requires that the call itself set it to 0.
DWORD ResetWritePipe(CDevice& device, BYTE*) {
    DWORD pipe = WRITE_DATA_PIPE;
    DWORD returned = 0xDEAD;
    const bool ok = device.DeviceIoControl(IOCTL_RESET_PIPE, &pipe, 4, nullptr, 0, &returned, true);
    return ok && returned == 0 ? 1 : 0;
}

TEST_F(DeviceTest, TransfersCompleteTimeOutAndFail) {
    const Bytes untouched(4, 0xCC);
    // clang-format off
    const TransferCase cases[] = {
        {"read completes", [](auto& l) { l.QueueIn({1, 2, 3}); }, DEVICE_DEFAULT_TIMEOUT_MS, ReadInto, 3, 0,
         {"in 8"}, {1, 2, 3, 0xCC}},
        {"read times out", [](auto&) {}, DEVICE_DEFAULT_TIMEOUT_MS, ReadInto, 0, WAIT_TIMEOUT,
         {"in 8", "abort in"}, untouched},
        {"answer after the cancel is dropped",
         [](auto& l) {
             // The link completes the read after the time-out has cancelled it. The three queued
             // bytes must then show neither in the count nor in the caller's buffer, and the error
             // stays WAIT_TIMEOUT.
             l.CompleteAfterCancelNext(Target::BulkIn);
             l.QueueIn({1, 2, 3});
         },
         DEVICE_DEFAULT_TIMEOUT_MS, ReadInto, 0, WAIT_TIMEOUT, {"in 8", "abort in"}, untouched},
        {"read without time-out waits for a late answer",
         [](auto& l) {
             // The answer comes after 60000 ms, far beyond the 10000 ms that the log test below
             // shows for a device whose time-out was not set. The read can succeed because it
             // waits without a limit.
             l.DelayNext(Target::BulkIn, 60000);
             l.QueueIn({4});
         },
         INFINITE, ReadInto, 1, 0, {"in 8"}, {4, 0xCC}},
        {"write completes", [](auto&) {}, DEVICE_DEFAULT_TIMEOUT_MS, WriteFrom, 8, 0, {"out 8"}, untouched},
        {"write hangs", [](auto& l) { l.HangNext(Target::BulkOut); }, DEVICE_DEFAULT_TIMEOUT_MS, WriteFrom, 0,
         WAIT_TIMEOUT, {"out 8", "abort out"}, untouched},
        // Without a time-out, so that the late answer never races it on a busy machine.
        {"pending device control completes", [](auto& l) { l.DelayNext(Target::Control, 500); },
         INFINITE, ResetWritePipe, 1, 0, {"reset 2"}, untouched},
        {"device control answered at once", [](auto&) {}, DEVICE_DEFAULT_TIMEOUT_MS, ResetWritePipe, 1, 0,
         {"reset 2"}, untouched},
        {"error without repair", [](auto& l) { l.FailNext(Target::BulkIn, ERROR_GEN_FAILURE); },
         DEVICE_DEFAULT_TIMEOUT_MS, ReadInto, 0, ERROR_GEN_FAILURE, {"in 8"}, untouched},
    };
    // clang-format on
    ASSERT_TRUE(device.Open());
    for (const TransferCase& c : cases) {
        link->ClearRecord();
        c.script(*link);
        // The time-out belongs to the device and would carry over from the row before, so an
        // INFINITE row would change the ones after it.
        device.SetTimeout(c.timeout);
        Bytes buffer(8, 0xCC);
        EXPECT_EQ(c.transfer(device, buffer.data()), c.expectedResult) << c.name;
        EXPECT_EQ(device.GetLastDeviceError(), c.expectedError) << c.name;
        EXPECT_EQ(link->Trace(), c.expectedTrace) << c.name;
        // Rows give just the leading bytes they care about; a CCh among them proves that the read
        // wrote no further than its count.
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + c.expectedBuffer.size()), c.expectedBuffer)
            << c.name;
    }
}

TEST_F(DeviceTest, TransferLinesNameTheOperationAndItsOutcome) {
    ASSERT_TRUE(device.Open());
    log.Log().Clear();
    BYTE buffer[8] = {};
    // Nothing is queued, so the read runs into its time-out. 0x00000102 is WAIT_TIMEOUT, both as
    // the result of the wait and as the error kept by the device.
    device.Read(buffer, sizeof(buffer), false);
    EXPECT_EQ(Lines(kDeviceFeature),
              (std::vector<std::u16string>{
                  u"Device Read Entered.", u"WaitOverlappedResult Entered.", u"WaitObject result 0x00000102",
                  u"WaitOverlappedResult Exit [FALSE]", u"Device Read failed, GetLastError = 0x00000102",
                  u"Device Read Exit. Bytes Read 0"}));
    const auto data = Lines(kDeviceDataFeature);
    ASSERT_EQ(data.size(), 2u);
    // The data lines contain addresses that change from run to run, so they are compared up to the
    // address.
    EXPECT_TRUE(data[0].starts_with(u"Device Read Params: Bufffer = 0x")) << platform::Utf16ToUtf8(data[0]);
    EXPECT_TRUE(
        data[1].starts_with(u"WaitOverlappedResult Params: Timeout = 10000 ms, dwBytesXfer Pointer = 0x"));
}

TEST_F(DeviceTest, DisconnectionIsRepairedWithExactlyOneMoreAttempt) {
    const struct {
        const char* name;
        DWORD firstError;
        DWORD secondError; // 0: the second attempt succeeds
        bool retry;
        DWORD expectedBytes;
        Trace expectedTrace;
    } cases[] = {
        {"device not connected", ERROR_DEVICE_NOT_CONNECTED, 0, true, 8, {"out 8", "close", "open", "out 8"}},
        {"access denied", ERROR_ACCESS_DENIED, 0, true, 8, {"out 8", "close", "open", "out 8"}},
        {"fails again",
         ERROR_DEVICE_NOT_CONNECTED,
         ERROR_DEVICE_NOT_CONNECTED,
         true,
         0,
         {"out 8", "close", "open", "out 8"}},
        {"no retries allowed", ERROR_DEVICE_NOT_CONNECTED, 0, false, 0, {"out 8"}},
        {"other error", ERROR_GEN_FAILURE, 0, true, 0, {"out 8"}},
    };
    for (const auto& c : cases) {
        // Opened before the record is cleared, so that an "open" in the trace can come only from
        // the repair.
        ASSERT_TRUE(device.Open());
        link->ClearRecord();
        link->FailNext(Target::BulkOut, c.firstError);
        if (c.secondError != 0) {
            // The scripted failures are used up in order: the first meets the original write, the
            // second the repeat after reopening. No third "out 8" may follow.
            link->FailNext(Target::BulkOut, c.secondError);
        }
        const BYTE data[8] = {};
        EXPECT_EQ(device.Write(data, sizeof(data), c.retry), c.expectedBytes) << c.name;
        EXPECT_EQ(link->Trace(), c.expectedTrace) << c.name;
        EXPECT_EQ(device.GetLastDeviceError(), c.expectedBytes == 0 ? c.firstError : 0) << c.name;
        device.Close();
    }
}

TEST_F(DeviceTest, FailedRecoveryLeavesTheDeviceClosed) {
    ASSERT_TRUE(device.Open());
    log.Log().Clear();
    link->FailNext(Target::BulkOut, ERROR_DEVICE_NOT_CONNECTED);
    // Makes the reopening inside the repair fail. The trace then ends at that open, with no second
    // write, and the device stays closed.
    link->SetOpenError(ERROR_FILE_NOT_FOUND);
    const BYTE data[8] = {};
    EXPECT_EQ(device.Write(data, sizeof(data), true), 0u);
    EXPECT_EQ(device.GetHandle(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(link->Trace(), (Trace{"open", "out 8", "close", "open"}));
    EXPECT_TRUE(Logged(kDeviceFeature, u"Attempting recovery from possible device disconnection"));
    EXPECT_TRUE(Logged(kDeviceFeature, u"Failed to recover from device disconnection"));
    EXPECT_TRUE(Logged(kDeviceFeature, u"IoErrorOccurred Exit [FALSE]"));

    // Every later transfer fails on the closed device, without a repair.
    link->ClearRecord();
    // Retries are allowed here, yet ERROR_INVALID_HANDLE does not start a repair, so a device
    // closed by a failed recovery does not reopen itself. The caller has to open it.
    EXPECT_EQ(device.Write(data, sizeof(data), true), 0u);
    EXPECT_EQ(device.GetLastDeviceError(), ERROR_INVALID_HANDLE);
    EXPECT_TRUE(link->Trace().empty());
}

TEST_F(DeviceTest, DeviceControlReportsItsDirectionByTheOutputBuffer) {
    ASSERT_TRUE(device.Open());
    const struct {
        bool withOutput;
        const char16_t* direction;
    } cases[] = {{false, u"Write"}, {true, u"Read"}};
    for (const auto& c : cases) {
        log.Log().Clear();
        link->FailNext(Target::Control, ERROR_GEN_FAILURE);
        DWORD pipe = READ_DATA_PIPE;
        DWORD output = 0;
        // The output length is 4 in both rows, so the direction in the log follows from the output
        // pointer alone: null reads as "Write".
        EXPECT_FALSE(device.DeviceIoControl(IOCTL_RESET_PIPE, &pipe, 4, c.withOutput ? &output : nullptr, 4,
                                            nullptr, true));
        EXPECT_TRUE(
            Logged(kDeviceDataFeature,
                   std::u16string(u"Params: Error = 0x0000001F, Retry = 0, Direction = ") + c.direction));
        EXPECT_TRUE(Logged(kDeviceFeature, u"DeviceIoControl Exit. Bytes Returned 0"));
    }
}

// Posted before a transfer whose answer it brings: the transfer only completes when its wait
// dispatches the thread's messages.
testing_support::ScriptedUsbBackend* g_pAnsweringLink = nullptr;
// A window procedure gets no context from the test, so the link is passed through the global,
// which must be set before the message can be dispatched.
LRESULT CALLBACK AnswerTheRead(HWND, UINT, WPARAM, LPARAM) {
    g_pAnsweringLink->QueueIn({0x42});
    return 0;
}

TEST_F(DeviceTest, DeviceWaitsDispatchTheThreadsMessages) {
    ASSERT_TRUE(device.Open());
    g_pAnsweringLink = link.get();
    HWND window = platform::CreateMessageWindow(&AnswerTheRead);
    // The message waits in the queue when Read starts, and the link has no answer yet. Unless the
    // wait dispatches messages, the handler never queues the byte and the read times out.
    ASSERT_TRUE(PostMessageW(window, WM_USER, 0, 0));
    BYTE buffer[4] = {};
    EXPECT_EQ(device.Read(buffer, sizeof(buffer), false), 1u);
    EXPECT_EQ(buffer[0], 0x42);
    DestroyWindow(window);
}

} // namespace
} // namespace lld_device_tests
