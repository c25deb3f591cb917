// A device served by one process and opened by another: the device file's behaviour holds across
// the link, and the death of either side is handled on the other.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/ipc/ipc_fields.h"
#include "platform/core/prefix.h"
#include "platform/text/unicode.h"
#include "platform/usb/device_node.h"
#include "platform/usb/remote/client.h"
#include "platform/usb/remote/link.h"
#include "platform/usb/remote/protocol.h"
#include "platform/win32.h"
#include "platform/winapi/still_image.h"
#include "testing/platform/FreshPrefix.h"
#include "testing/platform/RealTimeWait.h"
#include "testing/platform/ScriptedUsbBackend.h"

// Tests the USB link by playing both of its ends and comparing what each one saw. The fixture
// serves a scripted backend under one path and opens that path with CreateFileW in the same
// process, so a request leaves through the Win32 calls, crosses the link and arrives at a backend
// the test can script and question. Effects on the backend's side may lag behind the caller's, so
// most checks there poll with a limit. Where a side has to die, a separate peer program takes its
// place and is killed. Later tests bypass the client and send hand-made messages over a socket, or
// submit requests straight to the backends.
extern char** environ;

namespace {

using testing_support::ScriptedUsbBackend;
using Target = ScriptedUsbBackend::Target;
using Bytes = std::vector<BYTE>;

// The two paths differ only in the digit before the last #, so they name two devices of the same
// kind. The fixture serves the first; the second stays free until a test or the peer program
// serves it.
const std::u16string kPath = u"\\\\?\\usb#vid_1234&pid_5678#5&77&0&1#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";
const std::u16string kPeerPath =
    u"\\\\?\\usb#vid_1234&pid_5678#5&77&0&2#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";

// Real time: how long the other side of the link may take to notice something.
constexpr auto kNoticeLimit = std::chrono::seconds(10);

bool WaitUntil(const std::function<bool()>& condition) {
    return platform_tests::WaitUntil(condition, kNoticeLimit);
}

// Counts exact matches in the whole trace so far and asks for at least that many. Entries are
// never taken out here, so a second abort in the same test has to be awaited with times = 2; with
// 1 the first abort would satisfy it.
bool Traced(const ScriptedUsbBackend& link, const std::string& operation, std::size_t times = 1) {
    const std::vector<std::string> trace = link.Trace();
    return static_cast<std::size_t>(std::count(trace.begin(), trace.end(), operation)) >= times;
}

// The byte i * 7 repeats every 256 positions, so i >> 12 is added to make each 4096-byte block
// differ from the one before it. With seed 1, byte 0 is 1 and byte 1 is 8, while byte 4096 is 1 +
// 0 + 1 = 2. A block that lands in its neighbour's place therefore shows up in a comparison.
Bytes Pattern(std::size_t size, BYTE seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<BYTE>(seed + i * 7 + (i >> 12));
    }
    return bytes;
}

// The peer program (testing/programs/UsbLinkPeer.cpp), driven a command a line.
class LinkPeer {
public:
    LinkPeer() {
        int input[2];
        int output[2];
        // Close-on-exec keeps the raw pipe ends out of the peer program; the dup2 copies on 0 and
        // 1 do not inherit the flag and survive. The peer thus holds no second copy of the
        // parent's ends.
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe: " << errno;
            return;
        }
        // Made before the fork: the child of a threaded process may not allocate.
        std::string program = KRN_USB_LINK_PEER;
        char* argv[] = {program.data(), nullptr};
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(input[0], 0);
            ::dup2(output[1], 1);
            ::execve(argv[0], argv, environ);
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        // The parent has closed the peer's ends by now, so once the peer dies a read from m_from
        // reports the end of the stream instead of blocking.
        m_to = input[1];
        m_from = output[0];
    }
    ~LinkPeer() {
        ::close(m_to);
        // Kill sets m_pid to -1, and a failed fork leaves it at -1 as well. The test matters
        // because kill with pid -1 signals every process the caller may signal.
        if (m_pid > 0) {
            Kill();
        }
        ::close(m_from);
    }
    LinkPeer(const LinkPeer&) = delete;
    LinkPeer& operator=(const LinkPeer&) = delete;

    // Sends one command and returns the next line of output without its newline. A failed write, a
    // closed pipe and a missed deadline all give "(no answer)", so a caller comparing with "ok"
    // fails plainly instead of hanging.
    std::string Run(const std::string& command) {
        const std::string line = command + "\n";
        if (::write(m_to, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
            return "(no answer)";
        }
        // One deadline covers the whole answer, however many pieces it arrives in; each poll gets
        // only the time still left.
        const auto deadline = std::chrono::steady_clock::now() + kNoticeLimit;
        for (;;) {
            const std::size_t end = m_buffer.find('\n');
            if (end != std::string::npos) {
                std::string answer = m_buffer.substr(0, end);
                // Bytes after the newline stay in m_buffer for the next Run, since one read may
                // bring more than one line.
                m_buffer.erase(0, end + 1);
                return answer;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd entry{m_from, POLLIN, 0};
            char chunk[256];
            // The count is tested first because poll takes a negative timeout as "wait for ever".
            if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
                return "(no answer)";
            }
            const ssize_t got = ::read(m_from, chunk, sizeof chunk);
            if (got <= 0) {
                return "(no answer)";
            }
            m_buffer.append(chunk, static_cast<std::size_t>(got));
        }
    }

    // SIGKILL gives the peer no chance to close handles or say goodbye, which is the point of the
    // tests that use it. Waiting for the child means its descriptors are already closed on return.
    // Call it only while m_pid is a live child.
    void Kill() {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_to = -1;
    int m_from = -1;
    std::string m_buffer;
};

std::string Narrow(const std::u16string& text) {
    return platform::Utf16ToUtf8(text);
}

// One overlapped request record with its event, as a caller keeps it.
struct Request {
    // The event is manual-reset and starts unsignalled, so once a request has finished, any number
    // of waits on it succeed. The record and the caller's buffer must outlive the request, because
    // completion writes to both; copying is forbidden since the address of the OVERLAPPED
    // identifies the request.
    Request() { overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr); }
    ~Request() { CloseHandle(overlapped.hEvent); }
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    OVERLAPPED overlapped{};
};

// Each test starts with kPath served by a new scripted backend and keeps a pointer to it, so it
// can queue answers and failures on the device's side and read back what arrived there.
class UsbRemoteLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        link = std::make_shared<ScriptedUsbBackend>();
        // Served, not attached: this process's own opens go through the link.
        ASSERT_TRUE(platform::ServeUsbBackend(kPath, link)) << GetLastError();
    }
    void TearDown() override {
        // Handles are closed while their server still runs, so closing takes its ordinary course.
        // The results of the two stops are ignored: a test may have stopped kPath itself, and most
        // never serve kPeerPath.
        for (HANDLE handle : handles) {
            CloseHandle(handle);
        }
        platform::StopServingUsbBackend(kPath);
        platform::StopServingUsbBackend(kPeerPath);
    }

    HANDLE Open(const std::u16string& path = kPath) {
        HANDLE handle =
            CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            // Only valid handles are recorded, so a test can try an open that is meant to fail and
            // TearDown still closes just what was really opened.
            handles.push_back(handle);
        }
        return handle;
    }
    void Close(HANDLE handle) {
        // Taken off the list before closing, so that TearDown does not close the same handle value
        // again.
        std::erase(handles, handle);
        CloseHandle(handle);
    }

    // Requires the call to return pending even when the answer is already queued: no request may
    // finish inside ReadFile. The count pointer is null because the count is only known later,
    // through Outcome. The buffer has to stay alive until then.
    static void StartRead(HANDLE handle, Request& request, BYTE* buffer, DWORD size) {
        EXPECT_FALSE(ReadFile(handle, buffer, size, nullptr, &request.overlapped));
        EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    }
    static void StartWrite(HANDLE handle, Request& request, const Bytes& data) {
        EXPECT_FALSE(
            WriteFile(handle, data.data(), static_cast<DWORD>(data.size()), nullptr, &request.overlapped));
        EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    }
    // The error (0 for success) and count of a request, waiting at most the notice limit.
    static std::pair<DWORD, DWORD> Outcome(HANDLE handle, Request& request) {
        // The 10000 ms equal kNoticeLimit. A request that never ends comes back as WAIT_TIMEOUT in
        // the error's place, so the comparison fails rather than the test hanging.
        if (WaitForSingleObject(request.overlapped.hEvent, 10000) != WAIT_OBJECT_0) {
            return {WAIT_TIMEOUT, 0};
        }
        // Preset to a value no test expects, so that a success which forgets to store its count is
        // not mistaken for a transfer of 0 bytes.
        DWORD count = 0xDEAD;
        const BOOL ok = GetOverlappedResult(handle, &request.overlapped, &count, FALSE);
        return {ok ? 0 : GetLastError(), count};
    }
    // Sends a pipe request with the pipe number as its only input and no output buffer. It may
    // finish in the call, fail in it or go pending; the three cases are folded into one pair, so
    // callers need not care which happened. The local Request is enough because the function waits
    // for the end itself.
    static std::pair<DWORD, DWORD> Control(HANDLE handle, DWORD code, DWORD pipe) {
        Request request;
        DWORD returned = 0;
        if (DeviceIoControl(handle, code, &pipe, sizeof pipe, nullptr, 0, &returned, &request.overlapped)) {
            return {0, returned};
        }
        if (GetLastError() != ERROR_IO_PENDING) {
            return {GetLastError(), 0};
        }
        return Outcome(handle, request);
    }

    // Declared before the backend and the handle list, so it is destroyed after them.
    platform_tests::FreshPrefix prefix;
    std::shared_ptr<ScriptedUsbBackend> link;
    std::vector<HANDLE> handles;
};

// Follows one handle through small, large, short, failing and oversized transfers, checking the
// caller's result and, for the writes, what the device received.
TEST_F(UsbRemoteLinkTest, TransfersCrossTheLinkWhole) {
    HANDLE device = Open();
    ASSERT_NE(device, INVALID_HANDLE_VALUE) << GetLastError();
    EXPECT_TRUE(WaitUntil([&] { return link->OpenHandles() == 1; }));

    // A command block out, a short status block in; then transfers of megabytes both ways.
    const Bytes command = Pattern(24, 1);
    const Bytes status = Pattern(16, 2);
    // The sizes, 3145733 and 5242877 bytes, are odd on purpose-built terms: neither is a multiple
    // of a page or a packet, so a transfer that is split and rejoined must also get its uneven
    // last piece right.
    const Bytes bigOut = Pattern(3 * 1024 * 1024 + 5, 3);
    const Bytes bigIn = Pattern(5 * 1024 * 1024 - 3, 4);
    link->QueueIn(status);
    link->QueueIn(bigIn);

    Request write;
    StartWrite(device, write, command);
    EXPECT_EQ(Outcome(device, write), std::make_pair(DWORD{0}, DWORD{24}));
    Request read;
    Bytes buffer(64, 0xEE);
    StartRead(device, read, buffer.data(), 64);
    EXPECT_EQ(Outcome(device, read), std::make_pair(DWORD{0}, DWORD{16}));
    EXPECT_TRUE(std::equal(status.begin(), status.end(), buffer.begin()));
    // The status is 16 bytes long and the buffer was filled with 0xEE, so index 16 is the first
    // byte the read had no business touching.
    EXPECT_EQ(buffer[16], 0xEE) << "bytes past the transfer were written";

    Request bigWrite;
    StartWrite(device, bigWrite, bigOut);
    EXPECT_EQ(Outcome(device, bigWrite).second, bigOut.size());
    // The buffer is 100 bytes larger than the answer, so the read must end with the device's count
    // and not with the size that was asked for.
    Bytes big(bigIn.size() + 100);
    Request bigRead;
    StartRead(device, bigRead, big.data(), static_cast<DWORD>(big.size()));
    EXPECT_EQ(Outcome(device, bigRead), std::make_pair(DWORD{0}, static_cast<DWORD>(bigIn.size())));
    EXPECT_TRUE(std::equal(bigIn.begin(), bigIn.end(), big.begin()));
    // Compared before the short write below, so exactly the two full writes are expected, in order
    // and unchanged.
    EXPECT_EQ(link->Written(), (std::vector<Bytes>{command, bigOut}));

    // A short write and a failing read come back as the device answered them.
    link->ShortWriteNext(10);
    link->FailNext(Target::BulkIn, ERROR_SEM_TIMEOUT);
    Request shortWrite;
    StartWrite(device, shortWrite, command);
    EXPECT_EQ(Outcome(device, shortWrite), std::make_pair(DWORD{0}, DWORD{10}));
    Request failed;
    StartRead(device, failed, buffer.data(), 64);
    EXPECT_EQ(Outcome(device, failed).first, ERROR_SEM_TIMEOUT);

    // More than the link carries fails instead of being cut.
    Bytes tooBig(platform::usb_remote::kMaxUsbTransferBytes + 1);
    Request refused;
    // StartRead expects this to go pending like the others: the refusal arrives as the request's
    // result, not as a failure of ReadFile itself.
    StartRead(device, refused, tooBig.data(), static_cast<DWORD>(tooBig.size()));
    EXPECT_EQ(Outcome(device, refused).first, ERROR_INVALID_PARAMETER);

    Close(device);
    EXPECT_TRUE(WaitUntil([&] { return link->OpenHandles() == 0; }));
}

// Reads far beyond the transfer area's size in all, each in a room the last ones gave back.
TEST_F(UsbRemoteLinkTest, ReadsReuseTheTransferArea) {
    HANDLE device = Open();
    ASSERT_NE(device, INVALID_HANDLE_VALUE) << GetLastError();
    constexpr std::size_t kReadBytes = 2 * 1024 * 1024 + 7;
    // Evaluated from the left, so this is twice the area divided by the read size, rounded down.
    // All the reads together come to just under two areas' worth; room that was not given back
    // would run out about halfway.
    constexpr int kReads = 2 * platform::usb_remote::kTransferAreaBytes / kReadBytes;
    Bytes buffer(kReadBytes);
    for (int i = 0; i < kReads; ++i) {
        const Bytes in = Pattern(kReadBytes, static_cast<BYTE>(i));
        link->QueueIn(in);
        Request read;
        StartRead(device, read, buffer.data(), static_cast<DWORD>(buffer.size()));
        // Each read finishes before the next begins, and the seed changes with i, so data left
        // over from the read before would not compare equal.
        ASSERT_EQ(Outcome(device, read), std::make_pair(DWORD{0}, static_cast<DWORD>(kReadBytes))) << i;
        ASSERT_EQ(buffer, in) << i;
    }
    Close(device);
}

// A read the device does not answer at once still leaves its caller free: the call returns
// pending, and the answer that comes later, from two threads' reads at once, completes each.
TEST_F(UsbRemoteLinkTest, ReadsTheDeviceAnswersLaterCompleteLater) {
    HANDLE device = Open();
    ASSERT_NE(device, INVALID_HANDLE_VALUE) << GetLastError();
    Request first;
    Request second;
    Bytes firstBuffer(64);
    Bytes secondBuffer(64);
    StartRead(device, first, firstBuffer.data(), 64);
    std::thread other([&] { StartRead(device, second, secondBuffer.data(), 64); });
    // Joining before any answer is queued fixes the order of the reads, so the 16-byte answer
    // belongs to the first and the 24-byte one to the second. It also ends the issuing thread
    // while its read is pending, and that read must complete all the same.
    other.join();
    // A short wait that is meant to run out: nothing is queued yet, so the event must still be
    // unsignalled.
    EXPECT_EQ(WaitForSingleObject(first.overlapped.hEvent, 50), static_cast<DWORD>(WAIT_TIMEOUT));
    const Bytes one = Pattern(16, 1);
    const Bytes two = Pattern(24, 2);
    link->QueueIn(one);
    link->QueueIn(two);
    EXPECT_EQ(Outcome(device, first), std::make_pair(DWORD{0}, DWORD{16}));
    EXPECT_EQ(Outcome(device, second), std::make_pair(DWORD{0}, DWORD{24}));
    EXPECT_TRUE(std::equal(one.begin(), one.end(), firstBuffer.begin()));
    EXPECT_TRUE(std::equal(two.begin(), two.end(), secondBuffer.begin()));
    Close(device);
}

// Checks that an open gives the served device's own answer: not found where nobody serves, the
// device's error when it refuses, and a separate device handle for each open that succeeds.
TEST_F(UsbRemoteLinkTest, OpensAnswerAsTheServedDevice) {
    EXPECT_EQ(CreateFileW(kPeerPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                          nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND) << "nobody serves this path";

    link->SetOpenError(ERROR_ACCESS_DENIED);
    EXPECT_EQ(Open(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // Cleared again, since the opens further down have to succeed.
    link->SetOpenError(0);

    // The path's letter case does not matter, as for an attached device.
    std::u16string upper = kPath;
    // Shifts only a to z, for example v (118) to V (86); digits and punctuation stay as they are,
    // so the result is the same path in capitals.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; });
    HANDLE first = Open(upper);
    HANDLE second = Open();
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    ASSERT_NE(second, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(WaitUntil([&] { return link->OpenHandles() == 2; }));
    Close(first);
    EXPECT_TRUE(WaitUntil([&] { return link->OpenHandles() == 1; }));
}

TEST_F(UsbRemoteLinkTest, ServingRefusesBadAndSecondServers) {
    // One row per refusal. A row with backend false passes a null pointer, and the row without a
    // backend uses the free path, so the missing backend is the only thing wrong with it.
    const struct {
        const char* name;
        std::u16string path;
        bool backend;
        DWORD expected;
    } cases[] = {
        {"empty path", u"", true, ERROR_INVALID_PARAMETER},
        {"no backend", kPeerPath, false, ERROR_INVALID_PARAMETER},
        {"served already", kPath, true, ERROR_ALREADY_EXISTS},
        {"served already, other case",
         u"\\\\?\\USB#VID_1234&PID_5678#5&77&0&1#{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}", true,
         ERROR_ALREADY_EXISTS},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(
            platform::ServeUsbBackend(c.path, c.backend ? std::make_shared<ScriptedUsbBackend>() : nullptr))
            << c.name;
        EXPECT_EQ(GetLastError(), c.expected) << c.name;
    }
    // The row without a backend tried this path just before. That stopping it finds nothing shows
    // that the refused attempt left no server behind.
    EXPECT_FALSE(platform::StopServingUsbBackend(kPeerPath));
    EXPECT_EQ(GetLastError(), ERROR_NOT_FOUND);
}

TEST_F(UsbRemoteLinkTest, CancelAndCloseReachTheServedDevice) {
    HANDLE device = Open();
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    BYTE buffer[32];

    // CancelIo ends the read here at once; the device hears of it afterwards.
    link->HangNext(Target::BulkIn);
    Request read;
    StartRead(device, read, buffer, sizeof buffer);
    // Waits until the read has reached the device; a cancel sent earlier might find nothing there
    // to abort, and the trace would prove nothing.
    ASSERT_TRUE(WaitUntil([&] { return link->ReadCount() == 1; }));
    EXPECT_TRUE(CancelIo(device));
    EXPECT_EQ(Outcome(device, read).first, ERROR_OPERATION_ABORTED);
    EXPECT_TRUE(WaitUntil([&] { return Traced(*link, "abort in"); }));

    // The pipe requests travel too and answer as the device does.
    EXPECT_EQ(Control(device, IOCTL_RESET_PIPE, READ_DATA_PIPE).first, 0u);
    // Applies to the next control request alone, so the reset above has already succeeded. The
    // failed cancel still appears in the trace, which shows that the device itself answered and
    // not the link.
    link->FailNext(Target::Control, ERROR_GEN_FAILURE);
    EXPECT_EQ(Control(device, IOCTL_CANCEL_IO, WRITE_DATA_PIPE).first, ERROR_GEN_FAILURE);
    EXPECT_TRUE(Traced(*link, "reset 1"));
    EXPECT_TRUE(Traced(*link, "cancel 2"));

    // Closing with a read pending aborts it on the device before the handle closes there.
    link->HangNext(Target::BulkIn);
    Request pending;
    StartRead(device, pending, buffer, sizeof buffer);
    // ReadCount adds up over the test, so 2 means the second read has arrived.
    ASSERT_TRUE(WaitUntil([&] { return link->ReadCount() == 2; }));
    Close(device);
    // The handle is closed by now, but the event belongs to the request, so it can still be waited
    // on.
    EXPECT_EQ(Outcome(device, pending).first, ERROR_OPERATION_ABORTED);
    EXPECT_TRUE(WaitUntil([&] { return Traced(*link, "abort in", 2) && link->OpenHandles() == 0; }));
}

// A device whose cancelled transfers come back a while after the cancel, as a kernel's do.
class LateGiveBack final : public platform::UsbBackend {
public:
    explicit LateGiveBack(std::shared_ptr<ScriptedUsbBackend> device) : m_device(std::move(device)) {}

    DWORD Open() override { return m_device->Open(); }
    void Close() override { m_device->Close(); }
    void Submit(const std::shared_ptr<platform::UsbRequest>& request) override { m_device->Submit(request); }
    void Abort(const std::shared_ptr<platform::UsbRequest>& request) override { m_device->Abort(request); }
    void AwaitAborted(const std::vector<std::shared_ptr<platform::UsbRequest>>&) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        givenBack = true;
    }

    // Atomic because the test body reads it while the serving side may be the one that sets it.
    std::atomic<bool> givenBack{false};

private:
    const std::shared_ptr<ScriptedUsbBackend> m_device;
};

// A cancel through the link ends when the served device has given the read back, so that the
// next read cannot overtake what the cancelled one had moved.
TEST_F(UsbRemoteLinkTest, ACancelReturnsOnceTheServedDeviceHasGivenTheReadBack) {
    auto late = std::make_shared<LateGiveBack>(link);
    ASSERT_TRUE(platform::ServeUsbBackend(kPeerPath, late)) << GetLastError();
    HANDLE device = Open(kPeerPath);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    BYTE buffer[32];
    link->HangNext(Target::BulkIn);
    Request read;
    StartRead(device, read, buffer, sizeof buffer);
    ASSERT_TRUE(WaitUntil([&] { return link->ReadCount() == 1; }));
    EXPECT_TRUE(CancelIo(device));
    // Checked once, without WaitUntil: the flag must already be set when CancelIo returns. Polling
    // would hide an early return, as the flag turns true 200 ms later anyway.
    EXPECT_TRUE(late->givenBack) << "CancelIo returned before the device gave the read back";
    EXPECT_EQ(Outcome(device, read).first, ERROR_OPERATION_ABORTED);
    // A cancel of a read that completed meanwhile waits for nothing, and the link goes on.
    link->QueueIn(Pattern(8, 1));
    Request next;
    StartRead(device, next, buffer, sizeof buffer);
    EXPECT_EQ(Outcome(device, next), std::make_pair(DWORD{0}, DWORD{8}));
    // Nothing is pending any more; the cancel must still report success.
    EXPECT_TRUE(CancelIo(device));
}

TEST_F(UsbRemoteLinkTest, StoppingTheServerUnplugsTheDevice) {
    HANDLE device = Open();
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    BYTE buffer[32];
    link->HangNext(Target::BulkIn);
    Request read;
    StartRead(device, read, buffer, sizeof buffer);
    ASSERT_TRUE(WaitUntil([&] { return link->ReadCount() == 1; }));

    ASSERT_TRUE(platform::StopServingUsbBackend(kPath));
    EXPECT_EQ(Outcome(device, read).first, ERROR_DEVICE_NOT_CONNECTED);
    // The server undid what this client left: the read aborted, the handle closed.
    EXPECT_TRUE(Traced(*link, "abort in"));
    // This and the trace are checked without waiting, so StopServingUsbBackend has to finish its
    // clean-up before it returns.
    EXPECT_EQ(link->OpenHandles(), 0u);

    Request later;
    // A handle that outlives its server fails in the call itself and does not go pending, while a
    // new open reports that the path is not found.
    EXPECT_FALSE(ReadFile(device, buffer, sizeof buffer, nullptr, &later.overlapped));
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(Open(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    // Served again, the device opens again.
    ASSERT_TRUE(platform::ServeUsbBackend(kPath, link));
    EXPECT_NE(Open(), INVALID_HANDLE_VALUE) << GetLastError();
}

// The peer program is the server here, and its device is told to hang, so the read can only end
// through the peer's death.
TEST_F(UsbRemoteLinkTest, AServerThatDiesFailsWhatWasPending) {
    LinkPeer server;
    ASSERT_EQ(server.Run("serve " + Narrow(kPeerPath)), "ok");
    ASSERT_EQ(server.Run("hang"), "ok");
    // The path is that process's while it lives.
    EXPECT_FALSE(platform::ServeUsbBackend(kPeerPath, std::make_shared<ScriptedUsbBackend>()));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);

    HANDLE device = Open(kPeerPath);
    ASSERT_NE(device, INVALID_HANDLE_VALUE) << GetLastError();
    BYTE buffer[32];
    Request read;
    StartRead(device, read, buffer, sizeof buffer);
    // The peer's device cannot be observed from here, so the kill does not wait for the read to
    // arrive. Whether it was still under way or already hanging there, it must end as
    // disconnected.
    server.Kill();
    EXPECT_EQ(Outcome(device, read).first, ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(Open(kPeerPath), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    // What the dead server left in the prefix does not stand in the way of the next one.
    EXPECT_TRUE(platform::ServeUsbBackend(kPeerPath, std::make_shared<ScriptedUsbBackend>()))
        << GetLastError();
    EXPECT_NE(Open(kPeerPath), INVALID_HANDLE_VALUE) << GetLastError();
}

TEST_F(UsbRemoteLinkTest, AClientThatDiesHasItsWorkUndone) {
    LinkPeer client;
    // Set before the client opens, so its first read is sure to stay pending until the client is
    // killed.
    link->HangNext(Target::BulkIn);
    ASSERT_EQ(client.Run("open " + Narrow(kPath)), "ok");
    ASSERT_EQ(client.Run("read 100"), "ok pending");
    ASSERT_TRUE(WaitUntil([&] { return link->ReadCount() == 1 && link->OpenHandles() == 1; }));
    client.Kill();
    // The dead client sent neither a cancel nor a close; both effects must come from the server
    // noticing that the connection has ended.
    EXPECT_TRUE(WaitUntil([&] { return Traced(*link, "abort in") && link->OpenHandles() == 0; }));
}

TEST_F(UsbRemoteLinkTest, HandlesOnManyThreadsShareOneLink) {
    const Bytes stream = Pattern(512, 9);
    // Every read gets the same 512 bytes, so it does not matter which thread's read the device
    // answers first.
    link->RepeatIn(stream);
    constexpr int kThreads = 4;
    constexpr int kRounds = 50;
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Opened on the test's own thread because Open appends to the handle list, which has no
        // lock.
        HANDLE device = Open();
        ASSERT_NE(device, INVALID_HANDLE_VALUE);
        // The handle and t are captured by value, as they change or end with each turn of the
        // loop; the rest outlives the threads, which are joined below.
        threads.emplace_back([&, device, t] {
            const Bytes command = Pattern(24, static_cast<BYTE>(t));
            for (int round = 0; round < kRounds; ++round) {
                Request write;
                Request read;
                Bytes buffer(512);
                StartWrite(device, write, command);
                StartRead(device, read, buffer.data(), 512);
                if (Outcome(device, write).second == 24 && Outcome(device, read).second == 512 &&
                    buffer == stream) {
                    ++good;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(good.load(), kThreads * kRounds);
    // 4 threads of 50 rounds must leave exactly 200 writes on the device, so none may be lost or
    // sent twice.
    EXPECT_EQ(link->Written().size(), std::size_t{kThreads * kRounds});
}

// A submit as a broken or hostile client may send it: kind and pipe carry the raw values given.
Bytes RawSubmit(std::uint32_t kind, std::uint32_t pipe, std::uint32_t length,
                std::span<const BYTE> outData = {}, std::uint64_t consumed = 0) {
    platform::usb_remote::SubmitMessage submit;
    submit.id = 1;
    submit.kind = static_cast<platform::UsbRequestKind>(kind);
    submit.pipe = static_cast<platform::UsbPipe>(pipe);
    submit.length = length;
    submit.consumed = consumed;
    submit.outData = outData;
    return platform::usb_remote::EncodeMessage(submit);
}

Bytes RawHello(const std::u16string& path) {
    platform::usb_remote::HelloMessage hello;
    hello.devicePath = path;
    return platform::usb_remote::EncodeMessage(hello);
}

// Makes a header alone, whatever body size it announces, so a test can claim a large body without
// sending one.
Bytes RawHeader(std::uint32_t type, std::uint32_t bytes) {
    return platform::ipc::Encode(
        platform::usb_remote::MessageHeader{static_cast<platform::usb_remote::MessageType>(type), bytes});
}

// True when the server ends the connection after the bytes (a refusal may come first), rather
// than going on with it.
bool ServerHangsUp(int socket, const Bytes& bytes) {
    // A send that fails counts as a hang-up too, since the server may already have closed.
    // MSG_NOSIGNAL turns the broken pipe into an error instead of a signal that would end the test
    // program.
    if (::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size())) {
        return true;
    }
    for (;;) {
        pollfd entry{socket, POLLIN, 0};
        // Ten seconds without data or a close mean that the server kept the connection, which is
        // the failure this function looks for.
        if (::poll(&entry, 1, 10000) != 1) {
            return false;
        }
        char answer[64];
        // Bytes that arrive are dropped and the loop goes on, so a refusal message does not count
        // as the end; 0 or an error from recv does.
        if (::recv(socket, answer, sizeof answer, 0) <= 0) {
            return true;
        }
    }
}

TEST_F(UsbRemoteLinkTest, BrokenMessagesEndOnlyTheirConnection) {
    // Well formed in itself, so that in the first case only its place before the hello is wrong.
    const Bytes submit = RawSubmit(0, 1, 16);
    const BYTE four[4] = {};
    const struct {
        const char* name;
        Bytes greeting; // sent first, its answer read
        Bytes bytes;
    } cases[] = {
        {"a request before the hello", {}, submit},
        {"a hello for another path", {}, RawHello(kPeerPath)},
        {"an unknown message", RawHello(kPath), RawHeader(99, 0)},
        {"a record over the limit", RawHello(kPath), RawHeader(6, 0x40000000)},
        {"a bulk-out whose bytes are not its length", RawHello(kPath), RawSubmit(1, 2, 8, four)},
        {"a server's answer", RawHello(kPath),
         platform::usb_remote::EncodeMessage(platform::usb_remote::CompletionMessage{})},
        {"a request of a negative kind", RawHello(kPath), RawSubmit(0xFFFFFFFF, 1, 16)},
        {"a request of a kind past the last", RawHello(kPath), RawSubmit(4, 1, 16)},
        {"a request on no pipe", RawHello(kPath), RawSubmit(0, 7, 16)},
        {"a count of reads taken beyond those answered", RawHello(kPath), RawSubmit(0, 1, 16, {}, 1)},
        {"a hello of another version",
         {},
         [] {
             platform::usb_remote::HelloMessage hello;
             hello.version = platform::usb_remote::kProtocolVersion + 1;
             hello.devicePath = kPath;
             return platform::usb_remote::EncodeMessage(hello);
         }()},
    };
    for (const auto& c : cases) {
        // Each case gets a connection of its own, so the end of one cannot pass for the end of the
        // next.
        platform::UniqueFd socket = platform::usb_remote::ConnectToServer(kPath);
        ASSERT_GE(socket.Get(), 0) << c.name;
        if (!c.greeting.empty()) {
            ASSERT_EQ(::send(socket.Get(), c.greeting.data(), c.greeting.size(), MSG_NOSIGNAL),
                      static_cast<ssize_t>(c.greeting.size()));
            platform::usb_remote::HelloAnswerMessage answer;
            platform::UniqueFd area;
            ASSERT_EQ(platform::usb_remote::ReceiveHelloAnswer(socket.Get(), &answer, &area),
                      platform::usb_remote::LinkResult::Ok);
            // The greeting must have been accepted; otherwise the hang-up below could be the
            // server's answer to the hello and not to the bytes under test.
            ASSERT_EQ(answer.error, 0u) << c.name;
        }
        EXPECT_TRUE(ServerHangsUp(socket.Get(), c.bytes)) << c.name;
    }
    // The device itself serves on.
    EXPECT_NE(Open(), INVALID_HANDLE_VALUE) << GetLastError();
}

// Holds the scripted backend and the link's client backend to the same rule, so a test against one
// says something about the other. The values -1 and 4 lie on either side of the valid kinds.
TEST_F(UsbRemoteLinkTest, BackendsFinishARequestOfUnknownKindAtOnce) {
    const std::shared_ptr<platform::UsbDeviceNode> remote = platform::FindRemoteUsbDevice(kPath);
    ASSERT_NE(remote, nullptr);
    // These are bare pointers; link and remote keep their owners alive for the whole loop.
    platform::UsbBackend* const backends[] = {link.get(), &remote->Backend()};
    for (platform::UsbBackend* backend : backends) {
        for (const int kind : {-1, 4}) {
            BYTE buffer[16];
            auto request = std::make_shared<platform::UsbRequest>(static_cast<platform::UsbRequestKind>(kind),
                                                                  platform::UsbPipe::BulkIn, buffer, nullptr,
                                                                  DWORD{sizeof buffer}, nullptr, nullptr);
            backend->Submit(request);
            // Checked straight after Submit with no wait. The request points at a buffer on this
            // stack frame, so it must be finished before the loop body ends.
            ASSERT_TRUE(request->IsDone()) << kind;
            EXPECT_EQ(request->Error(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << kind;
        }
    }
}

// A client cancelling reads while the device answers them on another thread: the answer must
// never land in the buffer of a request the server has already let go.
TEST_F(UsbRemoteLinkTest, CancellingReadsWhileTheDeviceAnswersThem) {
    HANDLE handle = Open();
    ASSERT_NE(handle, INVALID_HANDLE_VALUE) << GetLastError();
    std::atomic<bool> stop{false};
    std::atomic<int> started{0};
    std::thread device([&] {
        const Bytes answer = Pattern(64 * 1024, 3);
        // One answer a read at most, so that what the cancelled reads leave stays small.
        for (int queued = 0; !stop;) {
            // An answer is queued only after started has gone up. If its read is cancelled first,
            // the answer may remain for a later read, so at most 300 answers of 64 KiB, under 19
            // MiB, can pile up.
            if (queued < started) {
                link->QueueIn(answer);
                ++queued;
            }
            std::this_thread::yield();
        }
    });
    constexpr int kRounds = 300;
    int settled = 0;
    for (int round = 0; round < kRounds; ++round) {
        // Raised before the read is issued, so the answer may come before, during or after the
        // cancel; the rounds rely on that spread.
        ++started;
        Request request;
        // Buffer and request are new in each round and freed at its end, so an answer written too
        // late would hit memory that is no longer theirs.
        Bytes buffer(64 * 1024);
        StartRead(handle, request, buffer.data(), static_cast<DWORD>(buffer.size()));
        CancelIo(handle);
        const auto [error, count] = Outcome(handle, request);
        // Which side wins the race is left open: success and aborted both count. A timeout or
        // another error leaves settled below 300.
        settled += error == 0 || error == ERROR_OPERATION_ABORTED ? 1 : 0;
    }
    stop = true;
    device.join();
    EXPECT_EQ(settled, kRounds);
}

// Connects as another user with file permissions out of the way, so a refusal has to come from the
// server. The child reports through its exit code: 0 for refused, 3 when it could not change its
// user.
TEST_F(UsbRemoteLinkTest, AnotherUsersProcessIsRefused) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to run a child under another uid";
    }
    // Open the way on disk, so that only the server's own check stands between the two.
    const std::string folder = platform::usb_remote::SocketFolder();
    const std::string socketPath = folder + "/" + platform::usb_remote::SocketName(kPath);
    ASSERT_EQ(::chmod(platform::PrefixFolder().c_str(), 0777), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(socketPath.c_str(), 0666), 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, because the copy below also brings the terminating zero.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    // Encoded before the fork, like the address, so the child need not allocate memory.
    const Bytes hello = RawHello(kPath);
    const pid_t child = ::fork();
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        // The group goes first: once the user id has been given up, the process may no longer
        // change its group.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
            ::_exit(3);
        }
        ::prctl(PR_SET_DUMPABLE, 1);
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (socket < 0 ||
            ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::_exit(2);
        }
        // A send that fails means the server has already closed the connection, so it counts as
        // refused.
        if (::send(socket, hello.data(), hello.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(hello.size())) {
            ::_exit(0);
        }
        pollfd entry{socket, POLLIN, 0};
        char answer[64];
        // A close also wakes poll; recv then returns 0 and the child exits with 0, while any byte
        // of an answer makes it exit with 1.
        if (::poll(&entry, 1, 10000) != 1) {
            ::_exit(4);
        }
        ::_exit(::recv(socket, answer, sizeof answer, 0) <= 0 ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: admitted, 2: could not reach the socket, 4: no answer";
}

} // namespace
