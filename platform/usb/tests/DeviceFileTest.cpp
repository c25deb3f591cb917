// Device files over a scripted backend: opens that fail as Windows fails them and sharing, reads
// and writes that go pending and complete through their event, transfer errors and access, CancelIo
// and closing, pipe requests, a pipe cancel on every handle, a device that leaves, and attaching.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32.h"
#include "testing/platform/FastClock.h"
#include "testing/platform/ScriptedUsbBackend.h"

namespace {

using testing_support::ScriptedUsbBackend;
using Target = ScriptedUsbBackend::Target;
using Bytes = std::vector<BYTE>;

// The tests drive the Win32 file calls on handles opened at this path while a scripted backend,
// attached there by SetUp, plays the device. A typical test opens a handle, starts a request that
// goes pending, lets the backend answer, hang or fail, and then takes the result from the
// request's OVERLAPPED record. Several also check the backend's trace or its count of open
// handles, to see what reached the device. Opened handles collect in one list that TearDown closes
// before it detaches the backend, so a test that closes handles itself must clear that list.
const std::u16string kPath =
    u"\\\\?\\usb#vid_1234&pid_5678#5&1a2b&0&1#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";

// One overlapped request record with its event, as a caller keeps it.
struct Request {
    // The event is manual-reset, so polling it with Signalled does not consume the signal that a
    // later GetOverlappedResult waits for.
    Request() { overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr); }
    ~Request() { CloseHandle(overlapped.hEvent); }
    // A copy would close the same event a second time in its destructor, and a pending request
    // holds the address of the record, which must not move.
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    // A timeout of zero polls: it tells whether the request is complete by now without giving it
    // time to become so.
    bool Signalled() const { return WaitForSingleObject(overlapped.hEvent, 0) == WAIT_OBJECT_0; }

    OVERLAPPED overlapped{};
};

// Holds the backend and the handles for one test. Tests reach the backend through link even after
// it has been detached, because the fixture shares its ownership.
class DeviceFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        link = std::make_shared<ScriptedUsbBackend>();
        ASSERT_TRUE(platform::AttachUsbBackend(kPath, link));
    }
    void TearDown() override {
        // Handles go before the backend is detached, so requests still pending end by closing and
        // not by the device leaving.
        for (HANDLE handle : handles) {
            CloseHandle(handle);
        }
        platform::DetachUsbBackend(kPath);
    }

    // The defaults share reading and writing, so a test can open the path twice without a sharing
    // violation. A failed open is not recorded, which leaves GetLastError for the caller to read
    // and nothing for TearDown to close.
    HANDLE Open(DWORD access = GENERIC_READ | GENERIC_WRITE, DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE,
                const std::u16string& path = kPath) {
        HANDLE handle = CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_SYSTEM, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            handles.push_back(handle);
        }
        return handle;
    }

    // Starts a read; it must go pending.
    void StartRead(HANDLE handle, Request& request, BYTE* buffer, DWORD size) {
        // The odd start value proves that ReadFile itself wrote the zero count while the request
        // is pending.
        DWORD count = 0xDEAD;
        EXPECT_FALSE(ReadFile(handle, buffer, size, &count, &request.overlapped));
        EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
        EXPECT_EQ(count, 0u);
    }

    // The outcome of a completed request: its error (0 for success) and count.
    std::pair<DWORD, DWORD> Outcome(HANDLE handle, Request& request) {
        DWORD count = 0xDEAD;
        // The last argument makes this wait for completion, so a request that nothing ends would
        // block the test here.
        const BOOL ok = GetOverlappedResult(handle, &request.overlapped, &count, TRUE);
        return {ok ? 0 : GetLastError(), count};
    }

    std::shared_ptr<ScriptedUsbBackend> link;
    std::vector<HANDLE> handles;
};

TEST_F(DeviceFileTest, OpenFailsAsWindowsDoes) {
    const struct {
        const char* name;
        std::u16string path;
        DWORD disposition;
        DWORD openError;
        DWORD expected;
    } cases[] = {
        {"no device at the path", kPath + u"x", OPEN_EXISTING, 0, ERROR_FILE_NOT_FOUND},
        {"not a device path", u"C:\\scan.bin", OPEN_EXISTING, 0, ERROR_NOT_SUPPORTED},
        {"creating a device", kPath, CREATE_ALWAYS, 0, ERROR_INVALID_PARAMETER},
        {"the device refuses", kPath, OPEN_EXISTING, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases) {
        // Set on each pass, also to 0, so that a refusal scripted for one case does not carry over
        // into the next.
        link->SetOpenError(c.openError);
        HANDLE handle =
            CreateFileW(c.path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, c.disposition, FILE_FLAG_OVERLAPPED, nullptr);
        EXPECT_EQ(handle, INVALID_HANDLE_VALUE) << c.name;
        EXPECT_EQ(GetLastError(), c.expected) << c.name;
    }
    // Neither a refusal by the device nor one made before reaching it may leave a handle open in
    // the backend.
    EXPECT_EQ(link->OpenHandles(), 0u);
}

// Sharing is checked both ways: the second handle's access must be allowed by the first one's
// share mode, and the first one's access by the second's. That is why a second open with share 0
// fails although the first handle shares everything.
TEST_F(DeviceFileTest, SharingDecidesWhetherASecondHandleOpens) {
    const DWORD shared = FILE_SHARE_READ | FILE_SHARE_WRITE;
    const struct {
        const char* name;
        DWORD firstShare;
        DWORD secondAccess;
        DWORD secondShare;
        DWORD expected;
    } cases[] = {
        {"both shared", shared, GENERIC_READ | GENERIC_WRITE, shared, 0},
        {"second exclusive", shared, GENERIC_READ | GENERIC_WRITE, 0, ERROR_SHARING_VIOLATION},
        {"first exclusive", 0, GENERIC_READ, shared, ERROR_SHARING_VIOLATION},
        {"first shares reading only", FILE_SHARE_READ, GENERIC_WRITE, shared, ERROR_SHARING_VIOLATION},
        {"first shares reading only, second reads", FILE_SHARE_READ, GENERIC_READ, shared, 0},
    };
    for (const auto& c : cases) {
        HANDLE first = Open(GENERIC_READ | GENERIC_WRITE, c.firstShare);
        ASSERT_NE(first, INVALID_HANDLE_VALUE) << c.name;
        HANDLE second = Open(c.secondAccess, c.secondShare);
        EXPECT_EQ(second == INVALID_HANDLE_VALUE ? GetLastError() : 0, c.expected) << c.name;
        // A refused second open must leave just the first handle open at the backend, so 1 is
        // expected there and 2 when both opened.
        EXPECT_EQ(link->OpenHandles(), c.expected == 0 ? 2u : 1u) << c.name;
        for (HANDLE handle : handles) {
            CloseHandle(handle);
        }
        // The list is emptied after closing, or the next pass and TearDown would close these
        // handles again.
        handles.clear();
    }
    EXPECT_EQ(link->OpenHandles(), 0u);
}

TEST_F(DeviceFileTest, ReadGoesPendingAndCompletesThroughItsEvent) {
    HANDLE handle = Open();
    Request request;
    BYTE buffer[8] = {};
    StartRead(handle, request, buffer, sizeof(buffer));
    EXPECT_FALSE(request.Signalled());
    DWORD count = 0;
    // Asking without waiting must report the request as incomplete and must not disturb it, since
    // the same request completes below.
    EXPECT_FALSE(GetOverlappedResult(handle, &request.overlapped, &count, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_IO_INCOMPLETE);

    link->QueueIn({1, 2, 3});
    EXPECT_TRUE(request.Signalled());
    // A caller that does not want the count may leave it out.
    EXPECT_TRUE(GetOverlappedResult(handle, &request.overlapped, nullptr, FALSE));
    EXPECT_EQ(Outcome(handle, request), std::make_pair(DWORD{0}, DWORD{3}));
    // The fourth byte is still 0: only the 3 bytes received are written, although the buffer has
    // room for 8.
    EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{1, 2, 3, 0}));
}

// A read never joins two transfers. Of the six bytes queued first, a read of 4 takes 1 to 4; the
// next has room for 100 but stops at the end of that transfer with 5 and 6, and 7 is left for a
// third read.
TEST_F(DeviceFileTest, BulkInReadEndsAtTheEndOfTheTransferOrWhenTheBufferIsFull) {
    HANDLE handle = Open();
    link->QueueIn({1, 2, 3, 4, 5, 6});
    link->QueueIn({7});
    const struct {
        DWORD room;
        Bytes expected;
    } reads[] = {{4, {1, 2, 3, 4}}, {100, {5, 6}}, {100, {7}}};
    for (const auto& read : reads) {
        Request request;
        Bytes buffer(read.room);
        // The data is already queued, yet the read is still expected to report ERROR_IO_PENDING,
        // so callers see one path whether or not bytes are waiting.
        StartRead(handle, request, buffer.data(), read.room);
        const auto [error, count] = Outcome(handle, request);
        EXPECT_EQ(error, 0u);
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + count), read.expected);
    }
}

// The count covers head and buffer together. The first read has room for 3 + 2 = 5 of the seven
// bytes, so 6 and 7 remain for the second, which ends inside its head with a count of 2.
TEST_F(DeviceFileTest, ReadWithHeadPutsTheFirstBytesApartAndTheRestInTheBuffer) {
    HANDLE handle = Open();
    link->QueueIn({1, 2, 3, 4, 5, 6, 7});
    link->QueueIn({8, 9});
    link->QueueIn({10, 11, 12, 13, 14});
    const struct {
        DWORD headRoom;
        DWORD room;
        DWORD count;
        Bytes head;
        Bytes rest;
    } reads[] = {
        {3, 2, 5, {1, 2, 3}, {4, 5}},  // both full: the transfer's end waits for the next read
        {3, 10, 2, {6, 7, 0}, {0, 0}}, // shorter than the head: the buffer is left alone
        {3, 10, 2, {8, 9, 0}, {0, 0}},
        {0, 10, 5, {0, 0, 0}, {10, 11}}, // no head: as ReadFile
    };
    for (const auto& read : reads) {
        Request request;
        // The head vector has 3 bytes even when headRoom is 0, so the last case can show that a
        // head of no length stays zero.
        Bytes head(3);
        Bytes buffer(read.room);
        DWORD count = 0xDEAD;
        EXPECT_FALSE(ReadFileWithHead(handle, head.data(), read.headRoom, buffer.data(), read.room, &count,
                                      &request.overlapped));
        EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
        const auto [error, transferred] = Outcome(handle, request);
        EXPECT_EQ(error, 0u);
        EXPECT_EQ(transferred, read.count);
        EXPECT_EQ(head, read.head);
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 2), read.rest);
    }
    BYTE head[2] = {};
    Request refused;
    // Both null pointers come with a length of 2, so there are bytes with nowhere to go. The last
    // call fails for its size: 2 + 0xFFFFFFFF does not fit a DWORD and would wrap to 1.
    EXPECT_FALSE(ReadFileWithHead(handle, nullptr, 2, head, 2, nullptr, &refused.overlapped));
    EXPECT_EQ(GetLastError(), ERROR_NOACCESS);
    EXPECT_FALSE(ReadFileWithHead(handle, head, 2, nullptr, 2, nullptr, &refused.overlapped));
    EXPECT_EQ(GetLastError(), ERROR_NOACCESS);
    EXPECT_FALSE(ReadFileWithHead(handle, head, 2, head, 0xFFFFFFFFu, nullptr, &refused.overlapped));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(DeviceFileTest, WriteTakesTheCallersBytes) {
    HANDLE handle = Open();
    const BYTE data[] = {9, 8, 7};
    Request request;
    EXPECT_FALSE(WriteFile(handle, data, sizeof(data), nullptr, &request.overlapped));
    EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    EXPECT_EQ(Outcome(handle, request), std::make_pair(DWORD{0}, DWORD{3}));
    // The three bytes must arrive as a single transfer, in the order given.
    EXPECT_EQ(link->Written(), std::vector<Bytes>{Bytes(data, data + 3)});
}

TEST_F(DeviceFileTest, TransferErrorsAndAccessReachTheCaller) {
    HANDLE readOnly = Open(GENERIC_READ);
    HANDLE handle = Open();
    BYTE buffer[4] = {};
    Request request;
    // The access asked for at opening decides: the read-only handle refuses the write at once, and
    // no request goes pending.
    EXPECT_FALSE(WriteFile(readOnly, buffer, sizeof(buffer), nullptr, &request.overlapped));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // Without an OVERLAPPED record there is nothing to report completion through, so the read is
    // refused.
    EXPECT_FALSE(ReadFile(handle, buffer, sizeof(buffer), nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    // StartRead still expects each read to go pending; the transfer's error only appears in the
    // outcome, not as a failure of ReadFile itself.
    for (DWORD error : {ERROR_GEN_FAILURE, ERROR_DEVICE_NOT_CONNECTED, ERROR_ACCESS_DENIED}) {
        link->FailNext(Target::BulkIn, error);
        Request failing;
        StartRead(handle, failing, buffer, sizeof(buffer));
        EXPECT_EQ(Outcome(handle, failing).first, error);
    }
}

// One read hangs and the other is answered by the backend after its cancel. Both must report the
// abort with no bytes, and the 0xCC fill shows that the late answer's 0x11 and 0x22 never reach
// the caller's buffer.
TEST_F(DeviceFileTest, CancelIoEndsPendingRequestsAndLateAnswersTouchNothing) {
    HANDLE handle = Open();
    link->HangNext(Target::BulkIn);
    link->CompleteAfterCancelNext(Target::BulkIn);
    link->QueueIn({0x11, 0x22});
    Request hung;
    Request late;
    BYTE hungBuffer[4] = {0xCC, 0xCC, 0xCC, 0xCC};
    BYTE lateBuffer[4] = {0xCC, 0xCC, 0xCC, 0xCC};
    StartRead(handle, hung, hungBuffer, sizeof(hungBuffer));
    StartRead(handle, late, lateBuffer, sizeof(lateBuffer));

    EXPECT_TRUE(CancelIo(handle));
    EXPECT_EQ(Outcome(handle, hung), std::make_pair(ERROR_OPERATION_ABORTED, DWORD{0}));
    EXPECT_EQ(Outcome(handle, late), std::make_pair(ERROR_OPERATION_ABORTED, DWORD{0}));
    EXPECT_EQ(Bytes(lateBuffer, lateBuffer + 4), (Bytes{0xCC, 0xCC, 0xCC, 0xCC}));
    // Each read is aborted at the backend on its own, hence two aborts for one CancelIo.
    EXPECT_EQ(link->Trace(), (std::vector<std::string>{"open", "in 4", "in 4", "abort in", "abort in"}));
}

TEST_F(DeviceFileTest, CancelIoLeavesOtherThreadsRequestsAlone) {
    HANDLE handle = Open();
    Request request;
    BYTE buffer[4] = {};
    StartRead(handle, request, buffer, sizeof(buffer));
    // CancelIo succeeds on the other thread but covers only requests that thread started. The join
    // makes sure it has finished before the read is checked, and the read then completes normally
    // with its one byte.
    std::thread([&] { EXPECT_TRUE(CancelIo(handle)); }).join();
    EXPECT_FALSE(request.Signalled());
    link->QueueIn({5});
    EXPECT_EQ(Outcome(handle, request), std::make_pair(DWORD{0}, DWORD{1}));
}

TEST_F(DeviceFileTest, ClosingTheHandleEndsItsRequests) {
    HANDLE handle = Open();
    Request request;
    BYTE buffer[4] = {};
    StartRead(handle, request, buffer, sizeof(buffer));
    ASSERT_TRUE(CloseHandle(handle));
    // The handle is closed already, so TearDown must not close it again.
    handles.clear();
    // The outcome is asked for with the closed handle, and the abort must still be readable from
    // the request's record.
    EXPECT_EQ(Outcome(handle, request).first, ERROR_OPERATION_ABORTED);
    // The read is aborted before the backend's handle closes; the order in the trace is part of
    // the check.
    EXPECT_EQ(link->Trace(), (std::vector<std::string>{"open", "in 4", "abort in", "close"}));

    Request again;
    EXPECT_FALSE(ReadFile(handle, buffer, sizeof(buffer), nullptr, &again.overlapped));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(CancelIo(handle));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// Each valid code reaches the backend as one traced call for the pipe named in the input. A null
// trace means the request must be turned down before the backend sees anything, as with 2 bytes of
// input where a 4-byte pipe number is needed.
TEST_F(DeviceFileTest, PipeRequestsCheckTheirInputAndAnswerAtOnce) {
    HANDLE handle = Open();
    const struct {
        const char* name;
        DWORD code;
        DWORD pipe;
        DWORD inSize;
        DWORD expected;
        const char* trace;
    } cases[] = {
        {"reset bulk in", IOCTL_RESET_PIPE, READ_DATA_PIPE, 4, 0, "reset 1"},
        {"cancel bulk out", IOCTL_CANCEL_IO, WRITE_DATA_PIPE, 4, 0, "cancel 2"},
        {"unknown code", 0x80002008, READ_DATA_PIPE, 4, ERROR_INVALID_FUNCTION, nullptr},
        {"unknown pipe", IOCTL_RESET_PIPE, 3, 4, ERROR_INVALID_PARAMETER, nullptr},
        {"short input", IOCTL_RESET_PIPE, READ_DATA_PIPE, 2, ERROR_INVALID_PARAMETER, nullptr},
    };
    for (const auto& c : cases) {
        // Clears the trace of the open and of earlier cases, so the comparison below sees this
        // call alone.
        link->ClearRecord();
        DWORD pipe = c.pipe;
        DWORD returned = 0xDEAD;
        Request request;
        const BOOL ok =
            DeviceIoControl(handle, c.code, &pipe, c.inSize, nullptr, 0, &returned, &request.overlapped);
        EXPECT_EQ(ok ? 0 : GetLastError(), c.expected) << c.name;
        EXPECT_EQ(returned, 0u) << c.name;
        EXPECT_EQ(link->Trace(), c.trace ? std::vector<std::string>{c.trace} : std::vector<std::string>{})
            << c.name;
    }
}

TEST_F(DeviceFileTest, PipeRequestThatTheDeviceAnswersLaterGoesPending) {
    platform_tests::FastClock fast(100);
    HANDLE handle = Open();
    link->DelayNext(Target::Control, 500);
    DWORD pipe = WRITE_DATA_PIPE;
    Request request;
    EXPECT_FALSE(
        DeviceIoControl(handle, IOCTL_RESET_PIPE, &pipe, 4, nullptr, 0, nullptr, &request.overlapped));
    EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    // The bounded wait turns a completion that never comes into a failure here, before Outcome
    // would wait without limit.
    EXPECT_EQ(WaitForSingleObject(request.overlapped.hEvent, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(Outcome(handle, request), std::make_pair(DWORD{0}, DWORD{0}));
}

// The cancel comes through a second handle yet ends the first handle's read, because it addresses
// the pipe and not the handle. The write on the other pipe must stay pending until CancelIo on its
// own handle ends it.
TEST_F(DeviceFileTest, CancellingAPipeEndsItsTransfersOnEveryHandle) {
    HANDLE reader = Open();
    HANDLE other = Open();
    Request read;
    Request write;
    BYTE buffer[4] = {};
    link->HangNext(Target::BulkOut);
    StartRead(reader, read, buffer, sizeof(buffer));
    EXPECT_FALSE(WriteFile(reader, buffer, sizeof(buffer), nullptr, &write.overlapped));

    DWORD pipe = READ_DATA_PIPE;
    Request cancel;
    EXPECT_TRUE(DeviceIoControl(other, IOCTL_CANCEL_IO, &pipe, 4, nullptr, 0, nullptr, &cancel.overlapped));
    EXPECT_EQ(Outcome(reader, read).first, ERROR_OPERATION_ABORTED);
    EXPECT_FALSE(write.Signalled());
    EXPECT_TRUE(CancelIo(reader));
    EXPECT_EQ(Outcome(reader, write).first, ERROR_OPERATION_ABORTED);
}

// The pending read and a new read on the old handle both report a disconnected device. A new open
// finds nothing attached at the path and fails with ERROR_FILE_NOT_FOUND instead.
TEST_F(DeviceFileTest, DeviceThatLeavesEndsEveryRequest) {
    HANDLE handle = Open();
    Request pending;
    BYTE buffer[4] = {};
    StartRead(handle, pending, buffer, sizeof(buffer));
    ASSERT_TRUE(platform::DetachUsbBackend(kPath));
    EXPECT_EQ(Outcome(handle, pending).first, ERROR_DEVICE_NOT_CONNECTED);

    Request later;
    EXPECT_FALSE(ReadFile(handle, buffer, sizeof(buffer), nullptr, &later.overlapped));
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(Open(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(DeviceFileTest, AttachingTakesEachPathOnce) {
    EXPECT_FALSE(platform::AttachUsbBackend(kPath, std::make_shared<ScriptedUsbBackend>()));
    EXPECT_FALSE(platform::AttachUsbBackend(u"", std::make_shared<ScriptedUsbBackend>()));
    EXPECT_FALSE(platform::DetachUsbBackend(kPath + u"x"));
    // Paths compare without case, as Windows compares them.
    std::u16string upper = kPath;
    upper[4] = u'U';
    EXPECT_NE(Open(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, upper),
              INVALID_HANDLE_VALUE);
}

} // namespace
