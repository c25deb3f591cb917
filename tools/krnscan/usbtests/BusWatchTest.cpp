// Scanners on the (emulated) USB bus as the prefix finds them: the platform server's watch makes
// a device node of each supported one that is there at its start or plugged in later, with an
// instance ID that a replug keeps and the driver key the installer writes for it; krnscan --list
// names it; an unplug takes it out of the prefix again, and another vendor's product is left alone.
// A bus that sends no uevents is looked at again and again; a node whose rights come a moment
// after it still gives the scanner its serial's name; a scanner a watch that ended left present is
// announced afresh by the next one. Only what the driver's device list names is plugged in: a
// prefix without one plugs nothing, says so once, and plugs the scanner once the list is installed.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/core/host_environment.h"
#include "platform/core/prefix.h"
#include "platform/devices/device_installer.h"
#include "platform/devices/device_store.h"
#include "platform/text/unicode.h"
#include "platform/usb/installed_device_lists.h"
#include "platform/usb/remote/protocol.h"
#include "platform/win32.h"
#include "sim/device/SimulatedScanner.h"
#include "testing/platform/DeviceChangeLog.h"
#include "testing/platform/RealTimeWait.h"
#include "testing/stack/ModelScanner.h"
#include "testing/stack/ProgramRun.h"
#include "testing/usbbus/EmulatedUsbBus.h"
#include "testing/usbbus/InterfaceHolder.h"
#include "tools/scannerstack/InstalledScanner.h"

namespace {

using testing_usbbus::EmulatedDevice;
using testing_usbbus::EmulatedUsbBus;

std::optional<platform::StoredDevice> Device(const std::u16string& instanceId) {
    std::vector<platform::StoredDevice> devices;
    platform::LoadDevices(devices);
    for (const platform::StoredDevice& device : devices) {
        if (device.record.instanceId == instanceId) {
            return device;
        }
    }
    return std::nullopt;
}

bool Present(const std::u16string& instanceId) {
    const std::optional<platform::StoredDevice> device = Device(instanceId);
    return device && device->present;
}

bool Absent(const std::u16string& instanceId) {
    const std::optional<platform::StoredDevice> device = Device(instanceId);
    return device && !device->present;
}

// "0000" of the device's "{6bdd1fc6-...}\0000"; empty when it has none.
std::u16string DriverKey(const std::u16string& instanceId) {
    const std::optional<platform::StoredDevice> device = Device(instanceId);
    const std::u16string driver = device ? device->record.driver : u"";
    return driver.size() > 4 ? driver.substr(driver.size() - 4) : u"";
}

// The device's driver key is the installer's: it names the device.
bool Installed(const std::u16string& driverKey, const std::u16string& devicePath) {
    const std::optional<scannerstack::InstalledScanner> key = scannerstack::ReadDriverKey(driverKey);
    return key && key->devicePath == devicePath;
}

// What the server and its watch said, and the devices the prefix knows, for a failure's message.
std::string ServerLog() {
    std::string text = test_programs::ReadAll(std::filesystem::path(platform::PrefixFolder()) / "server.log");
    std::vector<platform::StoredDevice> devices;
    platform::LoadDevices(devices);
    for (const platform::StoredDevice& device : devices) {
        text +=
            platform::Utf16ToUtf8(device.record.instanceId) + (device.present ? " present\n" : " absent\n");
    }
    return text;
}

// The pids of the bus watches of this test's prefix.
std::vector<pid_t> WatchesOfThePrefix() {
    std::vector<pid_t> pids;
    const std::string wanted = std::string("--prefix") + '\0' + platform::PrefixFolder();
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const std::string command = test_programs::ReadAll(entry.path() / "cmdline");
        if (command.find("platform-usbwatch") != std::string::npos &&
            command.find(wanted) != std::string::npos) {
            pids.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    return pids;
}

class BusWatchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        bus = EmulatedUsbBus::Instance();
        // The server starts its watch with this environment.
        platform::SetHostVariable("KRN_DEVICE_INSTALLER", KRN_INSTALLER);
    }

    void SetUp() override {
        ASSERT_NE(bus, nullptr) << "the emulated USB bus needs the test to run under umockdev-wrapper";
        folder = std::filesystem::temp_directory_path() / ("buswatch-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        bus->Unplug();
        if (hold != nullptr) {
            CloseHandle(hold);
        }
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    // Listed by nothing but what the prefix's installation laid: the driver's own list.
    void Plug(EmulatedDevice device) {
        device.bListed = false;
        ASSERT_TRUE(bus->Plug(device, std::make_shared<sim::SimulatedScanner>(device.productId)));
    }

    // The prefix's server, and its watch, run while this process holds an object of it.
    void HoldServer() {
        hold = CreateEventW(nullptr, TRUE, FALSE, u"Global\\BusWatchTestHold");
        ASSERT_NE(hold, nullptr);
    }
    // Ends the prefix's server, as one ends that has been idle, and so its watch; the next
    // request of this process starts them again.
    static void EndServer() {
        const std::vector<pid_t> watches = WatchesOfThePrefix();
        ASSERT_EQ(watches.size(), 1u);
        const std::string stat =
            test_programs::ReadAll(std::filesystem::path("/proc") / std::to_string(watches[0]) / "stat");
        // "pid (name) state ppid ...": the watch's parent is the server.
        std::istringstream fields(stat.substr(stat.rfind(')') + 1));
        std::string state;
        pid_t server = 0;
        fields >> state >> server;
        ASSERT_GT(server, 1);
        ASSERT_EQ(::kill(server, SIGTERM), 0);
        ASSERT_TRUE(platform_tests::WaitUntil([] { return WatchesOfThePrefix().empty(); })) << ServerLog();
    }

    test_programs::ProgramRun List() {
        return test_programs::RunProgram(KRN_KRNSCAN, {"--list"}, folder, std::chrono::seconds(60));
    }

    static EmulatedUsbBus* bus;
    std::filesystem::path folder;
    HANDLE hold = nullptr;
};

EmulatedUsbBus* BusWatchTest::bus = nullptr;

TEST_F(BusWatchTest, FindsTheScannerAtStartAndAgainAfterAReplug) {
    EmulatedDevice device = test_model::ModelBusDevice();
    device.serial = "REAL7";
    Plug(device);
    const std::u16string path = bus->InterfacePath();
    const std::u16string instanceId = u"USB\\VID_F2C4&PID_01B3\\REAL7";
    HoldServer();

    ASSERT_TRUE(platform_tests::WaitUntil([&] {
        return Present(instanceId) && Installed(DriverKey(instanceId), path);
    })) << ServerLog();
    const platform::StoredDevice found = *Device(instanceId);
    EXPECT_EQ(found.record.setupClass, GUID_DEVINTERFACE_IMAGE);
    EXPECT_EQ(found.record.hardwareIds,
              (std::vector<std::u16string>{u"USB\\VID_F2C4&PID_01B3&REV_0100", u"USB\\VID_F2C4&PID_01B3"}));
    ASSERT_EQ(found.record.interfaces.size(), 1u);
    EXPECT_EQ(found.record.interfaces[0].path, path);

    const test_programs::ProgramRun listed = List();
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(listed.out.find(platform::Utf16ToUtf8(path) + "\t"), std::string::npos) << listed.out;

    bus->Unplug();
    ASSERT_TRUE(platform_tests::WaitUntil([&] { return Absent(instanceId); })) << ServerLog();

    // Another port, the same device: the same node, the same driver key.
    device.address = 5;
    device.port = 4;
    Plug(device);
    ASSERT_TRUE(platform_tests::WaitUntil([&] { return Present(instanceId); })) << ServerLog();
    EXPECT_EQ(Device(instanceId)->record.driver, found.record.driver);
    EXPECT_EQ(Device(instanceId)->devInst, found.devInst);
}

TEST_F(BusWatchTest, NamesADeviceWithoutSerialByItsPortAndLeavesOtherProductsAlone) {
    HoldServer();
    EmulatedDevice other = test_model::ModelBusDevice();
    other.productId = 0x0001;
    other.address = 7;
    other.port = 6;
    Plug(other);
    bus->Unplug();

    EmulatedDevice device = test_model::ModelBusDevice();
    device.productId = 0x01CE;
    device.address = 8;
    device.port = 3;
    Plug(device);
    const std::u16string path = bus->InterfacePath();
    const std::u16string instanceId = u"USB\\VID_F2C4&PID_01CE\\port_1-3";
    ASSERT_TRUE(platform_tests::WaitUntil([&] {
        return Present(instanceId) && Installed(DriverKey(instanceId), path);
    })) << ServerLog();
    // A new device gets a key of its own, not the one of a scanner known before.
    if (const std::optional<platform::StoredDevice> earlier = Device(u"USB\\VID_F2C4&PID_01B3\\REAL7")) {
        EXPECT_NE(earlier->record.driver, Device(instanceId)->record.driver);
    }
    EXPECT_FALSE(Device(u"USB\\VID_F2C4&PID_0001\\port_1-6"));

    bus->Unplug();
    ASSERT_TRUE(platform_tests::WaitUntil([&] { return Absent(instanceId); })) << ServerLog();
}

TEST_F(BusWatchTest, APlugThatNoUeventAnnouncesIsFoundByLookingAgain) {
    HoldServer();
    EmulatedDevice device = test_model::ModelBusDevice();
    device.serial = "QUIET3";
    device.address = 11;
    device.port = 5;
    device.bUevents = false;
    Plug(device);
    const std::u16string instanceId = u"USB\\VID_F2C4&PID_01B3\\QUIET3";
    ASSERT_TRUE(platform_tests::WaitUntil([&] { return Present(instanceId); })) << ServerLog();
    bus->Unplug();
    ASSERT_TRUE(platform_tests::WaitUntil([&] { return Absent(instanceId); })) << ServerLog();
}

TEST_F(BusWatchTest, AScannerLeftPresentByAWatchThatEndedIsAnnouncedAfreshByTheNext) {
    EmulatedDevice device = test_model::ModelBusDevice();
    device.serial = "KEPT4";
    device.address = 12;
    device.port = 2;
    Plug(device);
    const std::u16string path = bus->InterfacePath();
    const std::u16string instanceId = u"USB\\VID_F2C4&PID_01B3\\KEPT4";
    HoldServer();
    ASSERT_TRUE(platform_tests::WaitUntil([&] { return Present(instanceId); })) << ServerLog();
    ASSERT_NO_FATAL_FAILURE(EndServer());
    ASSERT_TRUE(Present(instanceId));

    // The log's subscription starts the next server, and its watch.
    platform_tests::DeviceChangeLog changes;
    std::vector<platform::DeviceChange> heard;
    ASSERT_TRUE(platform_tests::WaitUntil([&] {
        heard = changes.WaitFor(2);
        return heard.size() >= 2;
    })) << ServerLog();
    EXPECT_FALSE(heard[0].arrived);
    EXPECT_TRUE(heard[1].arrived);
    EXPECT_EQ(heard[1].interfacePath, path);
    // And the next watch owns it: it serves the device to the prefix.
    EXPECT_GE(platform::usb_remote::ConnectToServer(path).Get(), 0);
}

// Its own suite, so its own process: the power to pass file modes is given up for the servers
// this process starts.
class BusWatchAccessTest : public BusWatchTest {
protected:
    static void SetUpTestSuite() {
        BusWatchTest::SetUpTestSuite();
        testing_usbbus::DropFileModeOverrideOfChildren();
    }
};

TEST_F(BusWatchAccessTest, ANodeWhoseRightsComeLateKeepsTheScannersSerialName) {
    HoldServer();
    // Readable a second after its arrival, as udev sets the rights a moment after the node appears.
    EmulatedDevice late = test_model::ModelBusDevice();
    late.serial = "LATE5";
    late.address = 13;
    late.port = 3;
    late.nodeMode = 0;
    late.serialInSysfs = false; // so the serial name can only come from the device, once it opens
    Plug(late);
    std::thread rights([this] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        bus->SetNodeMode(0666);
    });
    const std::u16string lateId = u"USB\\VID_F2C4&PID_01B3\\LATE5";
    const bool bFound = platform_tests::WaitUntil([&] { return Present(lateId); });
    rights.join();
    ASSERT_TRUE(bFound) << ServerLog();
    EXPECT_FALSE(Device(u"USB\\VID_F2C4&PID_01B3\\port_1-3")) << ServerLog();
    bus->Unplug();
    ASSERT_TRUE(platform_tests::WaitUntil([&] { return Absent(lateId); })) << ServerLog();

    // Never readable: named by the serial number the bus recorded, with a line saying how to grant
    // access.
    EmulatedDevice closed = test_model::ModelBusDevice();
    closed.serial = "SHUT6";
    closed.address = 14;
    closed.port = 4;
    closed.nodeMode = 0;
    Plug(closed);
    const std::u16string closedId = u"USB\\VID_F2C4&PID_01B3\\SHUT6";
    ASSERT_TRUE(platform_tests::WaitUntil([&] { return Present(closedId); })) << ServerLog();
    EXPECT_FALSE(Device(u"USB\\VID_F2C4&PID_01B3\\port_1-4")) << ServerLog();
    // The advice is the installation's: the rule or the command its device list names.
    std::string error;
    const std::optional<platform::DeviceList> list =
        platform::ReadDeviceList(platform::InstalledDeviceListPath("scanlld"), &error);
    ASSERT_TRUE(list) << error;
    const std::string advice = std::filesystem::exists(list->udevRule) ? list->udevRule + " is installed"
                                                                       : "(" + list->grantCommand + ")";
    const std::string refused = bus->NodePath() + ": no access to the scanner; ";
    ASSERT_TRUE(platform_tests::WaitUntil([&] { return ServerLog().find(refused) != std::string::npos; }))
        << ServerLog();
    const std::string log = ServerLog();
    EXPECT_NE(log.find(advice, log.find(refused)), std::string::npos) << log;
}

// On a machine without udev the kernel makes the node a moment after it announces the device:
// the watch waits for the node, reads the serial number from the device, and keeps the scanner.
TEST_F(BusWatchTest, ADeviceWhoseNodeComesLateIsNamedByTheSerialItsDeviceGives) {
    HoldServer();
    EmulatedDevice device = test_model::ModelBusDevice();
    device.serial = "NODE9";
    device.address = 17;
    device.port = 7;
    device.serialInSysfs = false;
    device.nodeDelayMs = 1000;
    Plug(device);
    const std::u16string instanceId = u"USB\\VID_F2C4&PID_01B3\\NODE9";
    ASSERT_TRUE(platform_tests::WaitUntil([&] { return Present(instanceId); })) << ServerLog();
    EXPECT_FALSE(Device(u"USB\\VID_F2C4&PID_01B3\\port_1-7")) << ServerLog();
    // Served by the watch: the device was not taken for gone.
    const test_programs::ProgramRun listed = List();
    EXPECT_NE(listed.out.find(platform::Utf16ToUtf8(bus->InterfacePath()) + "\t"), std::string::npos)
        << listed.out << ServerLog();
    bus->Unplug();
    ASSERT_TRUE(platform_tests::WaitUntil([&] { return Absent(instanceId); })) << ServerLog();
}

// Its own suite, so its own process: the servers it starts see a udev folder with its control
// socket and get no event, as in a container that shares the host's /run/udev. The folder is
// this process's own (a mount namespace), so it needs the power to make one.
class BusWatchWithSilentUdevTest : public BusWatchTest {
protected:
    static void SetUpTestSuite() {
        bMadeFolder = !std::filesystem::exists("/run/udev");
        bSilentUdev = ShareASilentUdevFolder();
        BusWatchTest::SetUpTestSuite();
    }
    static void TearDownTestSuite() {
        if (bSilentUdev) {
            ::umount2("/run/udev", MNT_DETACH);
        }
        if (bMadeFolder) {
            ::rmdir("/run/udev"); // the machine's, where this process made it
        }
    }
    void SetUp() override {
        if (!bSilentUdev) {
            GTEST_SKIP() << "needs the power to make a mount namespace";
        }
        BusWatchTest::SetUp();
    }

    // On this thread, which starts the server: a tmpfs of its own on /run/udev with a control
    // socket's name in it (the machine gets an empty /run/udev meanwhile, where it had none).
    static bool ShareASilentUdevFolder() {
        std::error_code ec;
        std::filesystem::create_directories("/run/udev", ec);
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", "/run/udev", "tmpfs", 0, "mode=0755") != 0) {
            return false;
        }
        std::ofstream control("/run/udev/control");
        return control.good();
    }

    static bool bSilentUdev;
    static bool bMadeFolder;
};

bool BusWatchWithSilentUdevTest::bSilentUdev = false;
bool BusWatchWithSilentUdevTest::bMadeFolder = false;

TEST_F(BusWatchWithSilentUdevTest, PlugsAndUnplugsAreFoundByLookingAgainWhileUdevSendsNoEvent) {
    HoldServer();
    // Found when the watch starts, or by a later look; the unplug and the next plug only by a later one.
    for (const char* serial : {"HUSH10", "HUSH11"}) {
        EmulatedDevice device = test_model::ModelBusDevice();
        device.serial = serial;
        device.address = 18;
        device.port = 8;
        device.bUevents = false;
        Plug(device);
        const std::u16string instanceId = u"USB\\VID_F2C4&PID_01B3\\" + platform::Utf8ToUtf16(serial);
        ASSERT_TRUE(platform_tests::WaitUntil([&] { return Present(instanceId); })) << ServerLog();
        bus->Unplug();
        ASSERT_TRUE(platform_tests::WaitUntil([&] { return Absent(instanceId); })) << ServerLog();
    }
}

// What the watch says of a prefix without a device list.
constexpr std::string_view kNoList = "no driver's device list is installed in ";

// Its own suite, so its own process: the servers it starts have no installer to run.
class BusWatchWithoutDriverTest : public BusWatchTest {
protected:
    static void SetUpTestSuite() {
        bus = EmulatedUsbBus::Instance();
        platform::SetHostVariable("KRN_DEVICE_INSTALLER", "");
    }
};

TEST_F(BusWatchWithoutDriverTest, APrefixWithoutADeviceListPlugsNothingUntilTheDriverIsInstalled) {
    EmulatedDevice device = test_model::ModelBusDevice();
    device.serial = "NOLIST8";
    device.address = 16;
    device.port = 2;
    Plug(device);
    const std::u16string instanceId = u"USB\\VID_F2C4&PID_01B3\\NOLIST8";
    HoldServer();
    ASSERT_TRUE(platform_tests::WaitUntil([] { return ServerLog().find(kNoList) != std::string::npos; }))
        << ServerLog();
    EXPECT_NE(ServerLog().find("--device-list"), std::string::npos) << ServerLog();
    EXPECT_FALSE(Device(instanceId)) << ServerLog();

    // The driver installed while the scanner is in: the watch finds it then.
    const test_programs::ProgramRun installed =
        test_programs::RunProgram(KRN_INSTALLER, {"--device-list"}, folder, std::chrono::seconds(60));
    ASSERT_EQ(installed.exitCode, 0) << installed.err;
    ASSERT_TRUE(platform_tests::WaitUntil([&] { return Present(instanceId); })) << ServerLog();
    const std::string log = ServerLog();
    EXPECT_EQ(log.find(kNoList), log.rfind(kNoList)) << log;
}

TEST_F(BusWatchTest, AnOpenRightAfterThePlugGoesThroughTheWatchSoAnotherProcessSharesTheScanner) {
    HoldServer();
    EmulatedDevice device = test_model::ModelBusDevice();
    device.serial = "FIRST7";
    device.address = 15;
    device.port = 6;
    Plug(device);
    const std::u16string path = bus->InterfacePath();
    // Before the watch can have served it: this process waits for the owner rather than claim the
    // interface itself, which would keep the owner, and so every other process, out.
    HANDLE hDevice =
        CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    ASSERT_NE(hDevice, INVALID_HANDLE_VALUE) << GetLastError() << ServerLog();
    const test_programs::ProgramRun peer = test_programs::RunProgram(
        "/bin/sh",
        {"-c", "printf '%s\\n' 'open " + platform::Utf16ToUtf8(path) + "' exit | '" KRN_USB_LINK_PEER "'"},
        folder, std::chrono::seconds(60));
    CloseHandle(hDevice);
    EXPECT_EQ(peer.out.substr(0, 2), "ok") << peer.out << peer.err << ServerLog();
}

} // namespace
