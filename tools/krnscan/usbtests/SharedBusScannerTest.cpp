// One scanner on the (emulated) USB bus, one owner: usbfs gives the interface to one open file,
// so the prefix's bus watch holds the scanner's node and serves it to every process of the
// prefix. The HAL service's button thread, a job through the service and krnscan --direct in a
// process of its own then take the scanner in turn, the driver's exclusive-use semaphore
// deciding, a press on the panel reaches the service meanwhile, and the panel's host opens it. A program
// outside the prefix that holds the interface makes the open fail as for a scanner that cannot be connected
// to, and krnscan names the node; once it lets go, the service's button thread, which could not open at the
// service's start, opens on a later try.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/KRNIdentifiers.h"
#include "platform/advapi32/service_manager.h"
#include "platform/core/host_environment.h"
#include "platform/core/prefix.h"
#include "platform/text/unicode.h"
#include "platform/win32.h"
#include "sim/device/SimulatedScanner.h"
#include "sim/program/ControlChannel.h"
#include "testing/platform/RealTimeWait.h"
#include "testing/platform/TestFiles.h"
#include "testing/stack/HalServiceRun.h"
#include "testing/stack/ModelScanner.h"
#include "testing/stack/ProgramRun.h"
#include "testing/stack/ScanLLDModule.h"
#include "testing/usbbus/EmulatedUsbBus.h"
#include "testing/usbbus/InterfaceHolder.h"
#include "tools/scannerstack/InstalledScanner.h"

// Named, so that its helpers do not meet the other bus tests' in a batch build.
namespace shared_bus_scanner {
namespace {

using test_programs::ProgramRun;
using testing_usbbus::EmulatedDevice;
using testing_usbbus::EmulatedUsbBus;

// Bounds for what never takes them when all is well: the installation of the package with its
// service's registration, a job with the service's start.
constexpr auto kInstallLimit = std::chrono::seconds(90);
constexpr auto kRunLimit = std::chrono::seconds(120);

std::optional<scannerstack::InstalledScanner> InstalledAt(const std::u16string& devicePath) {
    for (const scannerstack::InstalledScanner& scanner : scannerstack::InstalledScanners()) {
        if (scanner.devicePath == devicePath) {
            return scanner;
        }
    }
    return std::nullopt;
}

// A named auto-reset event as the button-launch application creates it, closed with the scope.
class ButtonEvent {
public:
    ButtonEvent(const std::u16string& friendlyName, const std::u16string& tail) {
        const std::u16string braced = platform::FormatGuid(CLSID_KRNButtonHardwareInterface);
        const std::u16string name =
            u"Global\\{" + braced.substr(1, braced.size() - 2) + u"}!" + friendlyName + u"!" + tail;
        m_event = CreateEventW(nullptr, FALSE, FALSE, name.c_str());
    }
    ~ButtonEvent() {
        if (m_event != nullptr) {
            CloseHandle(m_event);
        }
    }
    ButtonEvent(const ButtonEvent&) = delete;
    ButtonEvent& operator=(const ButtonEvent&) = delete;
    bool IsSet() const { return m_event != nullptr && WaitForSingleObject(m_event, 0) == WAIT_OBJECT_0; }

private:
    HANDLE m_event = nullptr;
};

class SharedBusScannerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        bus = EmulatedUsbBus::Instance();
        // The server starts its watch with this environment.
        platform::SetHostVariable("KRN_DEVICE_INSTALLER", KRN_INSTALLER);
    }

    void SetUp() override {
        ASSERT_NE(bus, nullptr) << "the emulated USB bus needs the test to run under umockdev-wrapper";
        folder = std::filesystem::temp_directory_path() / ("sharedbus-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        // The prefix's server, and its watch, run while this process holds an object of it.
        hold = CreateEventW(nullptr, TRUE, FALSE, u"Global\\SharedBusScannerTestHold");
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
    void PlugAndInstall() {
        scanner = std::make_shared<sim::SimulatedScanner>(test_model::kModelUsbIds.productId);
        EmulatedDevice plugged = test_model::ModelBusDevice();
        plugged.serial = "SHARED1";
        ASSERT_TRUE(bus->Plug(plugged, scanner));
        path = bus->InterfacePath();
        ASSERT_TRUE(platform_tests::WaitUntil([&] { return InstalledAt(path).has_value(); }, kInstallLimit))
            << ServerLog();
        installed = *InstalledAt(path);
        serviceName = u"ZH_" + installed.driverKey + u"_" + installed.driverKey.back();
    }

    ProgramRun Krnscan(std::vector<std::string> arguments) {
        return test_programs::RunProgram(KRN_KRNSCAN, std::move(arguments), folder, kRunLimit);
    }

    // A simplex grey job of the sheets loaded, through the service or, with --direct, through
    // the driver in krnscan's own process.
    ProgramRun Scan(const std::string& name, bool direct) {
        std::vector<std::string> arguments = {"--device",     platform::Utf16ToUtf8(path),
                                              "--mode",       "gray",
                                              "--resolution", "100",
                                              "--format",     "pnm",
                                              "--output",     (folder / name).string()};
        if (direct) {
            arguments.insert(arguments.begin(), "--direct");
        }
        return Krnscan(std::move(arguments));
    }

    // Presses until the service sets the event: its thread polls only once it has opened.
    bool PressUntilSet(const std::string& press, const ButtonEvent& event) {
        scannersim::ControlChannel channel(*scanner);
        return platform_tests::WaitUntil(
            [&] { return event.IsSet() || (channel.Handle(press) == "ok" && WaitSet(event)); }, kRunLimit);
    }
    static bool WaitSet(const ButtonEvent& event) {
        return platform_tests::WaitUntil([&] { return event.IsSet(); }, std::chrono::milliseconds(1000));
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
    std::shared_ptr<sim::SimulatedScanner> scanner;
    std::u16string path;
    scannerstack::InstalledScanner installed;
    std::u16string serviceName;
};

EmulatedUsbBus* SharedBusScannerTest::bus = nullptr;

TEST_F(SharedBusScannerTest, TheServiceAndAnotherProcessScanInTurnWhileTheButtonsAreHeard) {
    ASSERT_NO_FATAL_FAILURE(PlugAndInstall());
    const ButtonEvent simplexF3(installed.friendlyName, u"SIMPLEX:F3!2");
    const ButtonEvent duplexF1(installed.friendlyName, u"DUPLEX:F1!9");

    // The job starts the service, whose button thread holds the scanner open from then on.
    scanner->LoadSheets(1, true);
    const ProgramRun first = Scan("first", false);
    ASSERT_EQ(first.exitCode, 0) << first.err << ServerLog();
    EXPECT_NE(first.out.find("scanned 1 sheet"), std::string::npos) << first.out;
    EXPECT_TRUE(PressUntilSet("press simplex F3", simplexF3)) << ServerLog();

    // Another process's driver opens the same scanner beside the service's.
    scanner->LoadSheets(2, true);
    const ProgramRun direct = Scan("direct", true);
    ASSERT_EQ(direct.exitCode, 0) << direct.err << ServerLog();
    EXPECT_NE(direct.out.find("scanned 2 sheets"), std::string::npos) << direct.out;
    EXPECT_TRUE(PressUntilSet("press duplex F1", duplexF1)) << ServerLog();

    // And the service's own clients again, after it.
    scanner->LoadSheets(1, true);
    const ProgramRun again = Scan("again", false);
    EXPECT_EQ(again.exitCode, 0) << again.err << ServerLog();

    // The panel's host opens it beside the service's button thread too, with the panel beside
    // the in-process HAL where its UI-module face names it.
    std::error_code ec;
    std::filesystem::copy_file(KRN_CFGPANEL_DLL,
                               std::filesystem::path(test_files::Host(test_scanlld::CommonFilesFolder())) /
                                   "cfgpanel.dll",
                               std::filesystem::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << ec.message();
    const ProgramRun panel =
        test_programs::RunProgram(KRN_PLUGINHOST,
                                  {"--driver-key", platform::Utf16ToUtf8(installed.driverKey), "--screenshot",
                                   (folder / "panel").string(), "--print"},
                                  folder, kRunLimit);
    EXPECT_EQ(panel.exitCode, 0) << panel.err << ServerLog();
    EXPECT_NE(panel.out.find("configuration m_lblScnrCfgSerNumVal "), std::string::npos) << panel.out;
}

TEST_F(SharedBusScannerTest, AProgramOutsideThePrefixHoldingTheInterfaceIsNamedAndTheButtonsComeLater) {
    ASSERT_NO_FATAL_FAILURE(PlugAndInstall());
    std::unique_ptr<testing_usbbus::InterfaceHolder> holder = testing_usbbus::InterfaceHolder::Claim(
        test_model::kModelUsbIds.vendorId, test_model::kModelUsbIds.productId);
    ASSERT_NE(holder, nullptr);
    const ButtonEvent simplexF2(installed.friendlyName, u"SIMPLEX:F2!1");

    scanner->LoadSheets(1, true);
    // The job starts the service, whose button thread cannot open the scanner either.
    const ProgramRun refused = Scan("refused", false);
    EXPECT_EQ(refused.exitCode, 1) << refused.out;
    EXPECT_NE(refused.err.find(bus->NodePath() + " is held by another program or a kernel driver"),
              std::string::npos)
        << refused.err;
    // The running service sets the power event, so the driver in krnscan's process tries too.
    const ProgramRun direct = Scan("direct", true);
    EXPECT_EQ(direct.exitCode, 1) << direct.out;
    EXPECT_NE(direct.err.find("(error 32768); " + bus->NodePath() + " is held by another program"),
              std::string::npos)
        << direct.err;

    holder.reset();
    EXPECT_TRUE(PressUntilSet("press simplex F2", simplexF2)) << ServerLog();
    const ProgramRun after = Scan("after", false);
    EXPECT_EQ(after.exitCode, 0) << after.err << ServerLog();
}

} // namespace
} // namespace shared_bus_scanner
