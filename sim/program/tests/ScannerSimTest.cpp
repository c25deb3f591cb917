// scannersim as a script or a whole-system test runs it: started as its own process, it plugs a
// scanner into the prefix that this process then finds through the setup API, opens and talks to.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/unicode.h"
#include "platform/win32.h"
#include "sim/program/ScannerPowerEvent.h"
#include "testing/sim/SimulatorProcess.h"

namespace {

// The simulator this folder builds.
class Simulator : public test_simulator::Simulator {
public:
    explicit Simulator(const std::vector<std::string>& arguments)
        : test_simulator::Simulator(KRN_SCANNERSIM, arguments) {}
};

// Only ASCII capitals are folded, by adding 32, so "5&2C0FFEE&0&1" becomes "5&2c0ffee&0&1" and
// digits and "&" pass unchanged. The product id is fixed in the string, so a test using this must
// start its simulator with 01B3.
std::string ExpectedPath(const std::string& instance) {
    std::string lower;
    for (char c : instance) {
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    return "\\\\?\\usb#vid_f2c4&pid_01b3#" + lower + "#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";
}

// The driver's walk: every present imaging interface, a fresh set for each index.
std::vector<std::string> PresentScanners() {
    std::vector<std::string> paths;
    // The loop normally ends at the first index with no interface. The bound of 64 keeps a listing
    // that never reports its end from hanging the test.
    for (DWORD index = 0; index < 64; ++index) {
        HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVINTERFACE_IMAGE, nullptr, nullptr,
                                            DIGCF_DEVICEINTERFACE | DIGCF_PRESENT);
        if (set == INVALID_HANDLE_VALUE) {
            ADD_FAILURE() << "no device set: " << GetLastError();
            break;
        }
        SP_DEVICE_INTERFACE_DATA entry{};
        entry.cbSize = sizeof(entry);
        // Failure is how the end of the list shows itself. The error is read before the set is
        // destroyed, since that call may replace it.
        if (!SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_IMAGE, index, &entry)) {
            EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
            SetupDiDestroyDeviceInfoList(set);
            break;
        }
        DWORD required = 0;
        // With no buffer this call has to fail; its purpose is to fill in required, the byte count
        // that sizes the buffer for the second call.
        EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailW(set, &entry, nullptr, 0, &required, nullptr));
        std::vector<BYTE> buffer(required);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
        // The API wants the size of the fixed structure here, not that of the whole buffer with
        // its path, and fails the call otherwise.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        if (SetupDiGetDeviceInterfaceDetailW(set, &entry, detail, required, nullptr, nullptr)) {
            paths.push_back(platform::Utf16ToUtf8(detail->DevicePath));
        }
        SetupDiDestroyDeviceInfoList(set);
    }
    return paths;
}

// Each call walks the device list anew, so a scanner plugged in or removed since the last call is
// noticed. The comparison is exact, which is why ExpectedPath has to produce the same letter case
// as the listing.
bool IsPresent(const std::string& path) {
    const std::vector<std::string> paths = PresentScanners();
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}

// The handle is overlapped, so reads and writes on it need an OVERLAPPED, as Transfer supplies.
// The caller closes it, and gets INVALID_HANDLE_VALUE if the open fails.
HANDLE OpenDevice(const std::string& path) {
    return CreateFileW(platform::Utf8ToUtf16(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                       nullptr);
}

// One overlapped transfer to its end: its error (0 for success) and count.
template <class Start> std::pair<DWORD, DWORD> Transfer(HANDLE device, Start start) {
    OVERLAPPED overlapped{};
    // Manual reset: the event stays signalled after the wait, so the result can still be collected
    // from it.
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD count = 0;
    std::pair<DWORD, DWORD> outcome{0, 0};
    // A start that succeeds at once and one that reports ERROR_IO_PENDING both go on to the wait,
    // because either way the event is signalled at completion. Any other error means nothing was
    // started, and it becomes the outcome with a count of 0.
    if (!start(&overlapped) && GetLastError() != ERROR_IO_PENDING) {
        outcome.first = GetLastError();
    } else if (WaitForSingleObject(overlapped.hEvent, 10000) != WAIT_OBJECT_0) {
        outcome.first = WAIT_TIMEOUT;
        CancelIo(device);
    } else {
        // The event has already fired, so there is nothing left to wait for and the last argument
        // is FALSE.
        outcome.first = GetOverlappedResult(device, &overlapped, &count, FALSE) ? 0 : GetLastError();
        outcome.second = count;
    }
    CloseHandle(overlapped.hEvent);
    return outcome;
}

TEST(ScannerSimTest, AnotherProcessFindsTheScannerAndGetsAnAnswer) {
    Simulator simulator({"--pid", "01B3", "--instance", "5&2C0FFEE&0&1"});
    const std::optional<std::string> ready = simulator.ReadyLine();
    ASSERT_TRUE(ready.has_value()) << "the simulator did not come up";
    const std::string path = ExpectedPath("5&2C0FFEE&0&1");
    EXPECT_EQ(*ready, path);
    ASSERT_TRUE(IsPresent(path));

    HANDLE device = OpenDevice(path);
    ASSERT_NE(device, INVALID_HANDLE_VALUE) << GetLastError();
    // TEST UNIT READY: the command block with a zero CDB, then the status block.
    const BYTE command[24] = {0x00, 0x00, 0x00, 0x18, 0x00, 0x01, 0x90, 0x00};
    // The first four bytes read as 0x00000018, which is 24, the size of the array; the 16 bytes
    // not listed are zero. The whole block must go out in one transfer.
    EXPECT_EQ(Transfer(device,
                       [&](OVERLAPPED* o) { return WriteFile(device, command, sizeof command, nullptr, o); }),
              std::make_pair(DWORD{0}, DWORD{24}));
    // The buffer is larger than the answer on purpose: the read must end after the 16 bytes that
    // arrive and not wait for 64.
    BYTE status[64] = {};
    EXPECT_EQ(
        Transfer(device, [&](OVERLAPPED* o) { return ReadFile(device, status, sizeof status, nullptr, o); }),
        std::make_pair(DWORD{0}, DWORD{16}));
    // Good, or the check condition of a device that was just powered on.
    EXPECT_TRUE(status[15] == 0x00 || status[15] == 0x02) << int(status[15]);

    // A read still waiting when the simulator ends is a device that went away.
    OVERLAPPED waiting{};
    waiting.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Issued directly, because Transfer would wait for the end of the read. It has to be pending
    // before the input is closed, and status and waiting must stay alive until it completes.
    EXPECT_FALSE(ReadFile(device, status, sizeof status, nullptr, &waiting));
    EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    simulator.CloseInput();
    // Zero is the exit status of an orderly end; the other tests here expect 1 for a device
    // already in use and 2 for bad arguments.
    EXPECT_EQ(simulator.Wait(), 0);
    ASSERT_EQ(WaitForSingleObject(waiting.hEvent, 10000), WAIT_OBJECT_0);
    EXPECT_FALSE(GetOverlappedResult(device, &waiting, nullptr, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
    CloseHandle(waiting.hEvent);
    CloseHandle(device);

    EXPECT_FALSE(IsPresent(path));
    EXPECT_EQ(OpenDevice(path), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(ScannerSimTest, SignalsEndItAndUnplugTheScanner) {
    for (int signal : {SIGTERM, SIGINT}) {
        // The signal number gives each round its own device: with SIGTERM as 15 the instance is
        // "SIG15" and the path contains "sig15". A scanner left by one round could not be mistaken
        // for the other's.
        Simulator simulator({"--pid", "01B3", "--instance", "SIG" + std::to_string(signal)});
        const std::string path = ExpectedPath("SIG" + std::to_string(signal));
        ASSERT_EQ(simulator.ReadyLine(), std::optional<std::string>(path)) << signal;
        EXPECT_TRUE(IsPresent(path)) << signal;
        simulator.Signal(signal);
        EXPECT_EQ(simulator.Wait(), 0) << signal;
        EXPECT_FALSE(IsPresent(path)) << signal;
    }
}

TEST(ScannerSimTest, OneSimulatorPerDeviceAndNoneLeftBehind) {
    // No --instance is passed in this test, so all three simulators ask for the default one,
    // SIM0001.
    const std::string path = ExpectedPath("SIM0001");
    // Held by pointer so that it can be ended in the middle of the test, before the third
    // simulator starts.
    auto first = std::make_unique<Simulator>(std::vector<std::string>{"--pid", "01B3"});
    ASSERT_EQ(first->ReadyLine(), std::optional<std::string>(path));

    Simulator second({"--pid", "01B3"});
    EXPECT_FALSE(second.ReadyLine().has_value());
    EXPECT_EQ(second.Wait(), 1);
    // Checked after the second process has exited, so that whatever it does on its way out is
    // covered too.
    EXPECT_TRUE(IsPresent(path)) << "the refused simulator took the first one's device away";

    // One that is killed cannot unplug its scanner; the next one for it takes over its record.
    first.reset();
    Simulator third({"--pid", "01B3"});
    ASSERT_EQ(third.ReadyLine(), std::optional<std::string>(path));
    // The path being listed could be due to the record left behind; opening it shows that the
    // device can be used again.
    HANDLE device = OpenDevice(path);
    EXPECT_NE(device, INVALID_HANDLE_VALUE) << GetLastError();
    CloseHandle(device);
}

TEST(ScannerSimTest, LoadsTheHopperFromItsCommandLineAndItsControlChannel) {
    Simulator simulator(
        {"--pid", "01B3", "--instance", "LOAD1", "--sheets", "3", "--duplex", "--page-length", "6000"});
    ASSERT_TRUE(simulator.ReadyLine().has_value()) << "the simulator did not come up";
    EXPECT_EQ(simulator.Ask("count"), std::optional<std::string>("count 3"));
    EXPECT_EQ(simulator.Ask("load 2 simplex"), std::optional<std::string>("ok"));
    EXPECT_EQ(simulator.Ask("refill"), std::optional<std::string>("ok"));
    // The count goes 3 from the command line, 5 after the load of 2, and 7 after the refill, which
    // repeats the latest load and adds to what is in the hopper.
    EXPECT_EQ(simulator.Ask("count"), std::optional<std::string>("count 7"));
    simulator.CloseInput();
    EXPECT_EQ(simulator.Wait(), 0);
}

TEST(ScannerSimTest, BadArgumentsStartNothing) {
    // Three hex digits instead of four: the arguments are refused, so no ready line comes and the
    // exit status is 2.
    Simulator simulator({"--pid", "1B3"});
    EXPECT_FALSE(simulator.ReadyLine().has_value());
    EXPECT_EQ(simulator.Wait(), 2);
}

} // namespace

namespace {

TEST(ScannerSimTest, KeepsThePowerEventSetWhilePluggedIn) {
    Simulator simulator({"--pid", "01B3", "--instance", "5&POWER&0&1", "--power-event"});
    const std::optional<std::string> ready = simulator.ReadyLine();
    ASSERT_TRUE(ready.has_value()) << "the simulator did not come up";
    // The name is derived from the path the simulator printed. That path is lower case, yet the
    // name has capitals, and each "&" of the instance turns into "_": "5&power&0&1" gives
    // "5_POWER_0_1".
    const std::u16string name = scannersim::ScannerPowerEventName(platform::Utf8ToUtf16(*ready));
    EXPECT_EQ(name, u"Global\\KRN_VID_F2C4_PID_01B3#5_POWER_0_1_ON");
    // Another process may wait on it and change it, as the driver and the service do.
    HANDLE event = OpenEventW(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, name.c_str());
    ASSERT_NE(event, nullptr) << GetLastError();
    // A timeout of 0 samples the state without blocking: the event must be set already.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    simulator.CloseInput();
    EXPECT_EQ(simulator.Wait(), 0);
    // Removal resets it before the simulator lets it go.
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    // This handle kept the event alive after the simulator exited, which made the reset visible.
    // Once it is closed no handle remains, and opening the name must fail.
    CloseHandle(event);
    EXPECT_EQ(OpenEventW(SYNCHRONIZE, FALSE, name.c_str()), nullptr);
}

} // namespace
