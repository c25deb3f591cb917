// The installed HAL service's own scanner object across processes: the simulator program serves
// the scanner and takes presses on its control channel, this process creates the button events
// as the button-launch application does, and the firmware updater is the recording stand-in that
// the console-session launcher starts.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hal/service/tests/ServiceProcessFixture.h"
#include "interfaces/KRNIdentifiers.h"
#include "platform/text/unicode.h"
#include "platform/win32.h"
#include "platform/wtsapi32/wtsapi.h"
#include "support/utilities/Folders.h"
#include "testing/platform/FastClock.h"
#include "testing/platform/RealTimeWait.h"
#include "testing/stack/ConsoleLauncherInstall.h"
#include "testing/stack/StandinRecorder.h"

namespace {

using standin_recorder::kFirmwareUpdater;

using service_process::kServiceName;
constexpr char16_t kFriendlyName[] = u"QL8872 Test Scanner";
constexpr char16_t kDriverKey[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Class\\{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0000";
constexpr auto kRealLimit = std::chrono::seconds(30);

std::u16string EventName(const std::u16string& tail) {
    const std::u16string braced = platform::FormatGuid(CLSID_KRNButtonHardwareInterface);
    return u"Global\\{" + braced.substr(1, braced.size() - 2) + u"}!" + kFriendlyName + u"!" + tail;
}

// A named auto-reset event this process creates, closed at the end of the scope.
class CreatedEvent {
public:
    explicit CreatedEvent(const std::u16string& name)
        : m_event(CreateEventW(nullptr, FALSE, FALSE, name.c_str())) {}
    ~CreatedEvent() {
        if (m_event != nullptr) {
            CloseHandle(m_event);
        }
    }
    CreatedEvent(const CreatedEvent&) = delete;
    CreatedEvent& operator=(const CreatedEvent&) = delete;
    bool Made() const { return m_event != nullptr; }
    // Waits in real time for the event; true when it was set.
    bool WaitSet(std::chrono::milliseconds limit = kRealLimit) const {
        // Polled, not waited on: the platform clock may run fast meanwhile, and the limit is real.
        return platform_tests::WaitUntil([this] { return WaitForSingleObject(m_event, 0) == WAIT_OBJECT_0; },
                                         limit);
    }
    bool IsSet() const { return WaitForSingleObject(m_event, 0) == WAIT_OBJECT_0; }

private:
    HANDLE m_event;
};

class ServiceButtonsTest : public service_process::ServiceProcessFixture {
protected:
    void TearDown() override {
        m_fastClock.reset();
        ServiceProcessFixture::TearDown();
    }

    void StartService() { ASSERT_TRUE(test_halsvc::StartService(kServiceName)); }

    // Serves a simulated scanner, starts the service for it, and only then runs the clock ten times
    // fast (poll period 25 ms, pause after an event 200 ms): the install's and the start's waits run
    // in real time, as long as a loaded machine needs.
    void ServeAndStartPolling() {
        ASSERT_NO_FATAL_FAILURE(Serve(false));
        ASSERT_NO_FATAL_FAILURE(StartService());
        m_fastClock.emplace(10);
    }

    // Asks the simulator to press until the event is set: the service's thread polls only once
    // it has started, which the test cannot see from here.
    bool PressUntilSet(const std::string& press, const CreatedEvent& event) {
        const auto giveUp = std::chrono::steady_clock::now() + kRealLimit;
        while (std::chrono::steady_clock::now() < giveUp) {
            if (m_simulator->Ask(press) != std::optional<std::string>("ok")) {
                return false;
            }
            if (event.WaitSet(std::chrono::milliseconds(500))) {
                return true;
            }
        }
        return false;
    }

    std::optional<platform_tests::FastClock> m_fastClock;
};

TEST_F(ServiceButtonsTest, APressOnTheSimulatedPanelSetsTheEventsTheApplicationCreated) {
    const CreatedEvent simplexF3(EventName(u"SIMPLEX:F3!2"));
    const CreatedEvent duplexF1(EventName(u"DUPLEX:F1!9"));
    const CreatedEvent configure(EventName(u"Configure"));
    ASSERT_TRUE(simplexF3.Made() && duplexF1.Made() && configure.Made());
    ASSERT_NO_FATAL_FAILURE(ServeAndStartPolling());

    EXPECT_TRUE(PressUntilSet("press simplex F3", simplexF3));
    EXPECT_FALSE(configure.IsSet());
    // A long press sets the device's Configure event along with its button's.
    EXPECT_TRUE(PressUntilSet("press duplex long F1", duplexF1));
    EXPECT_TRUE(configure.IsSet());
    EXPECT_FALSE(simplexF3.IsSet());
}

TEST_F(ServiceButtonsTest, UnpluggingStopsTheButtonThreadAndRepluggingStartsItAgain) {
    const CreatedEvent simplexF5(EventName(u"SIMPLEX:F5!4"));
    ASSERT_NO_FATAL_FAILURE(ServeAndStartPolling());
    EXPECT_TRUE(PressUntilSet("press simplex F5", simplexF5));

    m_simulator->CloseInput();
    EXPECT_EQ(m_simulator->Wait(), 0);
    // A thread that had not stopped with the removal would still be there at the arrival, which
    // then starts none: the presses on the replugged scanner would go unheard.
    m_simulator = PlugScanner(m_instance, false);
    ASSERT_TRUE(m_simulator->ReadyLine().has_value());
    EXPECT_TRUE(PressUntilSet("press simplex F5", simplexF5));
}

TEST_F(ServiceButtonsTest, DisableButtonsSilencesTheSimplexButtonOfTheService) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Morvaleen\\QL8872", 0, nullptr, 0,
                              KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD disable = 0x1;
    ASSERT_EQ(RegSetValueExW(key, u"DisableButtons", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&disable),
                             sizeof(disable)),
              ERROR_SUCCESS);
    RegCloseKey(key);
    const CreatedEvent simplexF2(EventName(u"SIMPLEX:F2!1"));
    const CreatedEvent duplexF2(EventName(u"DUPLEX:F2!10"));
    ASSERT_NO_FATAL_FAILURE(ServeAndStartPolling());
    // The DUPLEX press comes through, so the thread polls; the SIMPLEX presses before it did not.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(m_simulator->Ask("press simplex F2"), std::optional<std::string>("ok"));
    }
    EXPECT_TRUE(PressUntilSet("press duplex F2", duplexF2));
    ASSERT_EQ(m_simulator->Ask("press simplex F2"), std::optional<std::string>("ok"));
    EXPECT_FALSE(simplexF2.WaitSet(std::chrono::milliseconds(500)));
}

TEST_F(ServiceButtonsTest, AnOlderFirmwareStartsTheUpdaterAsTheConsoleUserAndRemovalEndsIt) {
    ASSERT_TRUE(test_scanlld::Install(KRN_SCANLLD_SYNTHFW)) << "scanlld_synthfw.dll is not built";
    ASSERT_TRUE(test_consolelauncher::Install(KRN_CONSOLELAUNCHER_MODULE));
    std::u16string commonFiles;
    ASSERT_TRUE(GetCommonFilesFolder(commonFiles));
    ASSERT_TRUE(standin_recorder::Install(kFirmwareUpdater, commonFiles));
    standin_recorder::Reset(kFirmwareUpdater);
    standin_recorder::TellStay(kFirmwareUpdater);
    ASSERT_NO_FATAL_FAILURE(Serve(false, true, {"--revision", "1.01"}));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kDriverKey, 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
    const std::u16string updater = u"fwloader.exe";
    ASSERT_EQ(RegSetValueExW(key, u"FIRMWARE_UPDATER", 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(updater.c_str()),
                             static_cast<DWORD>((updater.size() + 1) * sizeof(char16_t))),
              ERROR_SUCCESS);
    RegCloseKey(key);

    // The device is there when the service starts: its object checks the firmware at once.
    ASSERT_NO_FATAL_FAILURE(StartService());
    const auto starts = standin_recorder::WaitForStarts(kFirmwareUpdater, 1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].user, platform::Utf16ToUtf8(platform::ConsoleUserName()));
    const std::vector<std::string> expected = {platform::Utf16ToUtf8(commonFiles) + "fwloader.exe",
                                               platform::Utf16ToUtf8(m_devicePath), "1"};
    EXPECT_EQ(starts[0].args, expected);
    EXPECT_TRUE(standin_recorder::Running(starts[0].pid));

    // Unplugging the scanner (the simulator ends with its input) ends the updater.
    m_simulator->CloseInput();
    EXPECT_EQ(m_simulator->Wait(), 0);
    EXPECT_TRUE(
        platform_tests::WaitUntil([&] { return !standin_recorder::Running(starts[0].pid); }, kRealLimit))
        << "the updater still runs";
    EXPECT_EQ(standin_recorder::Starts(kFirmwareUpdater).size(), 1u);
}

} // namespace
