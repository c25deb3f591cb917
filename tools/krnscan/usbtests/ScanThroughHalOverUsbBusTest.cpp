// A scanner on the (emulated) USB bus used as a person uses a real one: the prefix's platform
// server finds it and installs it with its HAL service, krnscan --list names it, and krnscan
// scans with it through the in-process HAL and the service, every byte through libusb in the
// service's process. A duplex batch gives every side as drawn; an unplug in the middle of a side
// ends the job with the scanner gone, keeps the sides read before it, and the service hears the
// removal and serves the scanner again once it is back.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/advapi32/service_manager.h"
#include "platform/core/host_environment.h"
#include "platform/core/prefix.h"
#include "platform/devices/device_store.h"
#include "platform/text/unicode.h"
#include "platform/win32.h"
#include "sim/device/SimulatedScanner.h"
#include "sim/image/TestPattern.h"
#include "sim/program/ScannerPowerEvent.h"
#include "testing/platform/RealTimeWait.h"
#include "testing/platform/RegistrySeed.h"
#include "testing/stack/HalServiceRun.h"
#include "testing/stack/ModelScanner.h"
#include "testing/stack/ProgramRun.h"
#include "testing/usbbus/BulkInHold.h"
#include "testing/usbbus/EmulatedUsbBus.h"
#include "tools/scannerstack/InstalledScanner.h"

// Named, so that its helpers do not meet the bus watch test's in a batch build.
namespace scan_through_hal {
namespace {

using test_programs::ProgramRun;
using testing_usbbus::BulkInHold;
using testing_usbbus::EmulatedDevice;
using testing_usbbus::EmulatedUsbBus;

// Bounds for what never takes them when all is well: the installation of the package with its
// service's registration, a job of a few sheets with the service's start.
constexpr auto kInstallLimit = std::chrono::seconds(90);
constexpr auto kRunLimit = std::chrono::seconds(120);
constexpr unsigned kResolution = 100;
// A grey side of the default letter-sized frame at that resolution.
constexpr unsigned kWidth = 850;
constexpr unsigned kHeight = 1100;
constexpr std::size_t kSideBytes = std::size_t{kWidth} * kHeight;
constexpr char16_t kInstanceId[] = u"USB\\VID_F2C4&PID_01B3\\HALBUS1";

std::optional<platform::StoredDevice> Device() {
    std::vector<platform::StoredDevice> devices;
    platform::LoadDevices(devices);
    for (const platform::StoredDevice& device : devices) {
        if (device.record.instanceId == kInstanceId) {
            return device;
        }
    }
    return std::nullopt;
}

bool Present() {
    const std::optional<platform::StoredDevice> device = Device();
    return device && device->present;
}

// The driver key that names a HAL service and an in-process HAL for the device path.
std::optional<scannerstack::InstalledScanner> InstalledAt(const std::u16string& devicePath) {
    for (const scannerstack::InstalledScanner& scanner : scannerstack::InstalledScanners()) {
        if (scanner.devicePath == devicePath) {
            return scanner;
        }
    }
    return std::nullopt;
}

// The side file is the simulator's grey pattern for its sheet and side, byte for byte.
void ExpectPattern(const std::filesystem::path& path, unsigned sheet, bool back) {
    SCOPED_TRACE(path.filename().string());
    const std::string text = test_programs::ReadAll(path);
    std::istringstream header(text);
    std::string magic;
    unsigned width = 0;
    unsigned height = 0;
    unsigned maxValue = 0;
    header >> magic >> width >> height >> maxValue;
    ASSERT_EQ(magic, "P5");
    ASSERT_EQ(width, kWidth);
    ASSERT_EQ(height, kHeight);
    const std::size_t start = static_cast<std::size_t>(header.tellg()) + 1; // one white-space byte
    sim::PatternSpec spec;
    spec.sheet = sheet;
    spec.back = back;
    spec.pixelsPerLine = width;
    spec.lines = height;
    spec.bitsPerPixel = 8;
    spec.composition = 2;
    spec.xRes = kResolution;
    spec.yRes = kResolution;
    const sim::Bytes raster(text.begin() + static_cast<std::ptrdiff_t>(start), text.end());
    const sim::Bytes expected = sim::PatternImage(spec);
    ASSERT_EQ(raster.size(), expected.size());
    EXPECT_TRUE(raster == expected);
}

std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool IsSet(HANDLE hEvent) {
    return WaitForSingleObject(hEvent, 0) == WAIT_OBJECT_0;
}

class ScanThroughHalOverUsbBusTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        bus = EmulatedUsbBus::Instance();
        // The server starts its watch with this environment.
        platform::SetHostVariable("KRN_DEVICE_INSTALLER", KRN_INSTALLER);
        // The service's own scanner object stays off: its button polls on the emulated bus, slow on
        // a loaded machine, would keep the jobs' locks waiting.
        testing_support::SeedDword(HKEY_LOCAL_MACHINE, u"software\\morvaleen\\KRN", u"NoButtonPoll", 0x2B19);
    }

    void SetUp() override {
        ASSERT_NE(bus, nullptr) << "the emulated USB bus needs the test to run under umockdev-wrapper";
        folder = std::filesystem::temp_directory_path() / ("halbus-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        // The prefix's server, and its watch, run while this process holds an object of it.
        hold = CreateEventW(nullptr, TRUE, FALSE, u"Global\\ScanThroughHalOverUsbBusTestHold");
        ASSERT_NE(hold, nullptr);
    }

    void TearDown() override {
        bus->Unplug();
        StopService();
        CloseHandle(hold);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    // Plugs the scanner in and waits until the watch has installed it with its HAL service.
    void PlugAndInstall(std::shared_ptr<platform::UsbBackend> device) {
        EmulatedDevice plugged = test_model::ModelBusDevice();
        plugged.serial = "HALBUS1";
        ASSERT_TRUE(bus->Plug(plugged, std::move(device)));
        path = bus->InterfacePath();
        ASSERT_TRUE(platform_tests::WaitUntil([&] { return Present() && InstalledAt(path).has_value(); },
                                              kInstallLimit))
            << ServerLog();
        serviceName = u"ZH_" + InstalledAt(path)->driverKey + u"_" + InstalledAt(path)->driverKey.back();
    }

    ProgramRun Krnscan(std::vector<std::string> arguments) {
        return test_programs::RunProgram(KRN_KRNSCAN, std::move(arguments), folder, kRunLimit);
    }

    // The job as a person starts it after krnscan --list: the listed path, duplex, grey.
    std::vector<std::string> ScanArguments(const std::filesystem::path& output) const {
        return {
            "--device",     platform::Utf16ToUtf8(path), "--source", "duplex", "--mode",   "gray",
            "--resolution", std::to_string(kResolution), "--format", "pnm",    "--output", output.string()};
    }

    static std::string ServerLog() {
        return test_programs::ReadAll(std::filesystem::path(platform::PrefixFolder()) / "server.log");
    }

    // The installed service runs on after a job, as on a machine: each case ends it.
    void StopService() const {
        if (!serviceName.empty()) {
            EXPECT_TRUE(test_halsvc::StopService(serviceName.c_str()));
        }
    }

    static EmulatedUsbBus* bus;
    std::filesystem::path folder;
    HANDLE hold = nullptr;
    std::u16string path;
    std::u16string serviceName;
};

EmulatedUsbBus* ScanThroughHalOverUsbBusTest::bus = nullptr;

TEST_F(ScanThroughHalOverUsbBusTest, ADuplexBatchComesThroughTheServiceWithEverySideAsDrawn) {
    auto scanner = std::make_shared<sim::SimulatedScanner>(0x01B3);
    scanner->LoadSheets(3, true);
    ASSERT_NO_FATAL_FAILURE(PlugAndInstall(scanner));

    const ProgramRun listed = Krnscan({"--list"});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(listed.out.find(platform::Utf16ToUtf8(path) + "\t"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find("no HAL service"), std::string::npos) << listed.out;

    const std::filesystem::path output = folder / "batch";
    const ProgramRun run = Krnscan(ScanArguments(output));
    ASSERT_EQ(run.exitCode, 0) << run.err << ServerLog();
    EXPECT_NE(run.out.find("scanned 3 sheets, 6 sides"), std::string::npos) << run.out;
    EXPECT_EQ(FilesIn(output).size(), 6u);
    for (unsigned sheet = 1; sheet <= 3; ++sheet) {
        for (bool back : {false, true}) {
            char name[40];
            std::snprintf(name, sizeof(name), "sheet-%03u-%s.pgm", sheet, back ? "back" : "front");
            ExpectPattern(output / name, sheet, back);
        }
    }
}

TEST_F(ScanThroughHalOverUsbBusTest, AnUnplugInTheMiddleOfASideEndsTheJobWithTheScannerGone) {
    auto scanner = std::make_shared<sim::SimulatedScanner>(0x01B3);
    scanner->LoadSheets(2, true);
    // The device stops answering halfway through the back of the first sheet.
    auto device = std::make_shared<BulkInHold>(scanner, kSideBytes + kSideBytes / 2);
    ASSERT_NO_FATAL_FAILURE(PlugAndInstall(device));

    const std::filesystem::path output = folder / "unplugged";
    ProgramRun run;
    std::atomic<bool> bEnded{false};
    std::thread job([&] {
        run = Krnscan(ScanArguments(output));
        bEnded = true;
    });
    const bool bHeld =
        platform_tests::WaitUntil([&] { return device->WaitHeld(std::chrono::milliseconds(10)) || bEnded; },
                                  kRunLimit) &&
        !bEnded;
    // The service that serves the job keeps the scanner-power event set while the scanner is there.
    HANDLE hPower = OpenEventW(SYNCHRONIZE, FALSE, scannersim::ScannerPowerEventName(path).c_str());
    const bool bPowerBefore = hPower != nullptr && IsSet(hPower);
    bus->Unplug();
    job.join();
    ASSERT_TRUE(bHeld) << run.err;
    EXPECT_TRUE(bPowerBefore);

    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_EQ(run.err, "krnscan: the scan stopped after sheet 1: the scanner cannot be reached: it was "
                       "unplugged or switched off, or it stopped answering; the 1 side read before it are "
                       "kept\n");
    EXPECT_EQ(FilesIn(output), std::vector<std::string>{"sheet-001-front.pgm"});
    ExpectPattern(output / "sheet-001-front.pgm", 1, false);

    // The service heard of the removal, as of the simulator's unplug: it reset the power event.
    ASSERT_NE(hPower, nullptr) << GetLastError();
    EXPECT_TRUE(platform_tests::WaitUntil([&] { return !IsSet(hPower); }));
    // Back on the bus, the same service serves it again.
    scanner = std::make_shared<sim::SimulatedScanner>(0x01B3);
    scanner->LoadSheets(1, true);
    ASSERT_NO_FATAL_FAILURE(PlugAndInstall(scanner));
    EXPECT_TRUE(platform_tests::WaitUntil([&] { return IsSet(hPower); }));
    const ProgramRun again = Krnscan(ScanArguments(folder / "again"));
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.out.find("scanned 1 sheet, 2 sides"), std::string::npos) << again.out;
    CloseHandle(hPower);
}

} // namespace
} // namespace scan_through_hal
