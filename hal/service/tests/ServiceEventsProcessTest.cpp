// The installed service's reactions to device, power and session events across real processes:
// the simulator program plugs and unplugs the scanner, the prefix's service manager delivers the
// power and session events that this process raises.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "hal/service/tests/ServiceProcessFixture.h"
#include "platform/advapi32/event_log.h"
#include "platform/advapi32/service_events.h"
#include "platform/core/host_environment.h"
#include "platform/usb/remote/protocol.h"
#include "sim/program/ScannerPowerEvent.h"
#include "testing/platform/EventState.h"
#include "testing/platform/RealTimeWait.h"
#include "testing/platform/TestFiles.h"

namespace {

using service_process::Apartment;
using service_process::Control;
using service_process::CreateHAL;
using service_process::Lock;
using service_process::LockWaitingClient;
using service_process::Unlock;

class ServiceEventsProcessTest : public service_process::ServiceProcessFixture {
protected:
    void SetUp() override {
        // Only administrators raise power and session events: the test's own group counts as one
        // for the server it starts.
        platform::SetHostVariable("KRN_ADMIN_GROUP", std::to_string(::getegid()).c_str());
        ServiceProcessFixture::SetUp();
    }
};

// Real time the service may take to react to an event.
constexpr auto kReactionLimit = std::chrono::seconds(20);

template <typename Condition> bool WaitUntil(Condition condition) {
    return platform_tests::WaitUntil(condition, kReactionLimit);
}

// Whether the service wrote the text as an entry of its own to the event log.
bool ServiceLogged(const std::string& text) {
    std::ifstream file(platform::EventLogFile());
    const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return log.find("ZH_0000_0 category=0 id=0: " + text + "\n") != std::string::npos;
}

TEST_F(ServiceEventsProcessTest, UnpluggingAndRepluggingResetsAndSetsThePowerEventAndTheArrivalClearsAway) {
    ASSERT_NO_FATAL_FAILURE(Serve(false));
    Apartment apartment;
    ASSERT_TRUE(apartment.Ok());
    IKRNHAL* pHAL = CreateHAL();
    ASSERT_NE(pHAL, nullptr);
    HANDLE hPower = OpenEventW(SYNCHRONIZE, FALSE, scannersim::ScannerPowerEventName(m_devicePath).c_str());
    ASSERT_NE(hPower, nullptr) << GetLastError();
    EXPECT_TRUE(testing_support::IsSet(hPower));
    const std::u16string stale = u"C:\\Program Files\\Morvaleen\\QL8872\\ZH_0009_4.exe";
    test_files::Write(stale, "stale copy");

    m_simulator->CloseInput();
    EXPECT_EQ(m_simulator->Wait(), 0);
    EXPECT_TRUE(WaitUntil([&] { return !testing_support::IsSet(hPower); }));
    // The driver refuses to open while the event is reset; a removal starts no housekeeping.
    EXPECT_EQ(Control(pHAL, KRNHAL_CC_OPEN).hr, E_FAIL);
    EXPECT_TRUE(test_files::Exists(stale));

    m_simulator = PlugScanner(m_instance, false);
    ASSERT_TRUE(m_simulator->ReadyLine().has_value());
    EXPECT_TRUE(WaitUntil([&] { return testing_support::IsSet(hPower); }));
    EXPECT_TRUE(WaitUntil([&] { return !test_files::Exists(stale); }));
    EXPECT_TRUE(test_files::Exists(test_halsvc::CopyPath(m_installation)));
    EXPECT_EQ(Control(pHAL, KRNHAL_CC_OPEN).hr, S_OK);
    EXPECT_EQ(Control(pHAL, KRNHAL_CC_CLOSE).hr, S_OK);
    pHAL->Release();
    CloseHandle(hPower);
}

// A simulator killed takes its device with it: the service hears of the removal and resets the
// event, the device is no longer present, the files of its link are gone, and it plugs in again.
TEST_F(ServiceEventsProcessTest, AKilledSimulatorIsARemovedDevice) {
    ASSERT_NO_FATAL_FAILURE(Serve(true));
    Apartment apartment;
    ASSERT_TRUE(apartment.Ok());
    IKRNHAL* pHAL = CreateHAL();
    ASSERT_NE(pHAL, nullptr);
    HANDLE hPower = OpenEventW(SYNCHRONIZE, FALSE, scannersim::ScannerPowerEventName(m_devicePath).c_str());
    ASSERT_NE(hPower, nullptr) << GetLastError();
    EXPECT_TRUE(testing_support::IsSet(hPower));
    const std::string socket =
        platform::usb_remote::SocketFolder() + "/" + platform::usb_remote::SocketName(m_devicePath);
    EXPECT_TRUE(std::filesystem::exists(socket));

    m_simulator->Signal(SIGKILL);
    m_simulator->Wait();
    EXPECT_TRUE(WaitUntil([&] { return !testing_support::IsSet(hPower); }));
    EXPECT_TRUE(WaitUntil([&] { return !std::filesystem::exists(socket); }));
    EXPECT_FALSE(std::filesystem::exists(socket + ".lock"));
    EXPECT_EQ(Control(pHAL, KRNHAL_CC_OPEN).hr, E_FAIL);

    m_simulator = PlugScanner(m_instance, false);
    ASSERT_TRUE(m_simulator->ReadyLine().has_value());
    EXPECT_TRUE(WaitUntil([&] { return testing_support::IsSet(hPower); }));
    EXPECT_EQ(Control(pHAL, KRNHAL_CC_OPEN).hr, S_OK);
    EXPECT_EQ(Control(pHAL, KRNHAL_CC_CLOSE).hr, S_OK);
    pHAL->Release();
    CloseHandle(hPower);
}

// The simulator made the event first (--power-event) and it was reset since: the service's own
// create opens that event, and its set at start, the device being present, opens the way again.
TEST_F(ServiceEventsProcessTest, TheServiceSetsThePowerEventTheSimulatorMadeFirst) {
    m_instance = "8&HAL&0&POWER";
    m_simulator = PlugScanner(m_instance, true);
    const std::optional<std::string> ready = m_simulator->ReadyLine();
    ASSERT_TRUE(ready.has_value()) << "the simulator did not come up";
    m_devicePath = platform::Utf8ToUtf16(*ready);
    HANDLE hPower = OpenEventW(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE,
                               scannersim::ScannerPowerEventName(m_devicePath).c_str());
    ASSERT_NE(hPower, nullptr) << GetLastError();
    ASSERT_TRUE(ResetEvent(hPower));
    m_installation.devicePath = *ready;
    ASSERT_EQ(test_halsvc::Install(m_installation), 0);
    {
        Apartment apartment;
        ASSERT_TRUE(apartment.Ok());
        IKRNHAL* pHAL = CreateHAL();
        ASSERT_NE(pHAL, nullptr);
        EXPECT_TRUE(WaitUntil([&] { return testing_support::IsSet(hPower); }));
        EXPECT_EQ(Control(pHAL, KRNHAL_CC_OPEN).hr, S_OK);
        EXPECT_EQ(Control(pHAL, KRNHAL_CC_CLOSE).hr, S_OK);
        pHAL->Release();
    }
    CloseHandle(hPower);
}

TEST_F(ServiceEventsProcessTest, EventsDuringALockWaitWhileAnotherClientComesAreServedAtOnce) {
    ASSERT_NO_FATAL_FAILURE(Serve(false));
    Apartment apartment;
    ASSERT_TRUE(apartment.Ok());
    IKRNHAL* pFirst = CreateHAL();
    ASSERT_NE(pFirst, nullptr);
    ASSERT_EQ(Control(pFirst, KRNHAL_CC_OPEN).hr, S_OK);
    ASSERT_EQ(Lock(pFirst, service_process::kSharedLockWaitMs), S_OK);

    // The second client waits for the lock in the service, which dispatches further calls meanwhile.
    LockWaitingClient second(120000);
    ASSERT_TRUE(second.WaitUntilWaiting());

    // A third client creates its object while the events go to every scanner object.
    DWORD dwServices = 0;
    EXPECT_EQ(platform::RaiseSessionChange(WTS_SESSION_LOCK, 1, &dwServices), ERROR_SUCCESS);
    EXPECT_EQ(dwServices, 1u);
    test_simulator::Simulator third(KRN_HALSVC_CLIENT, {"0"});
    EXPECT_EQ(platform::RaiseSessionChange(WTS_SESSION_UNLOCK, 1, &dwServices), ERROR_SUCCESS);
    EXPECT_EQ(platform::RaisePowerEvent(PBT_APMSUSPEND, &dwServices), ERROR_SUCCESS);
    EXPECT_EQ(dwServices, 1u);
    EXPECT_EQ(platform::RaisePowerEvent(PBT_APMRESUMEAUTOMATIC, &dwServices), ERROR_SUCCESS);
    EXPECT_EQ(dwServices, 1u);
    const std::optional<std::string> answer = third.ReadyLine();
    EXPECT_EQ(answer, std::optional<std::string>("failed lock 0x000000AA"));
    EXPECT_TRUE(
        WaitUntil([] { return ServiceLogged("WTS_SESSION_LOCK") && ServiceLogged("WTS_SESSION_UNLOCK"); }));
    EXPECT_FALSE(second.Done());
    third.Wait();

    EXPECT_EQ(Unlock(pFirst), S_OK);
    second.Join();
    EXPECT_EQ(second.Result(), S_OK);
    EXPECT_EQ(Control(pFirst, KRNHAL_CC_CLOSE).hr, S_OK);
    pFirst->Release();
}

} // namespace
