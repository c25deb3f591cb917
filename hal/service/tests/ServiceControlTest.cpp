// The control handler's answers and its device events, the console handler, the scanner-power
// event and the presence test, on a module in this process.
#include <gtest/gtest.h>

#include <cwctype>
#include <memory>
#include <optional>
#include <vector>

#include "hal/service/CKRNHALQL8872ServiceModule.h"
#include "hal/service/scanner/connection/ParkedRequests.h"
#include "hal/service/tests/DeviceInterfaceRecord.h"
#include "interfaces/KRNHAL.h"
#include "platform/devices/devices.h"
#include "platform/kernel32/console_control.h"
#include "platform/ole32/remote/deferred_answer.h"
#include "platform/ole32/remote/marshal_buffer.h"
#include "testing/platform/EventState.h"
#include "testing/platform/FreshPrefix.h"
#include "testing/stack/DriverKeySeed.h"

namespace {

using service_events::InterfaceRecord;
using service_events::kDevicePath;
using service_events::kImagingClass;
using service_events::kInstanceId;
using service_events::kOtherClass;

// Feeds service controls, console events and device records straight into the module's handlers
// and checks the returned codes, the named power event, the presence answer and the end of the
// main loop. Device records go through HandlerEx as a service control would. The path seeded in
// the driver key decides which device counts as the module's own. Tests that stop or run the loop
// use the message queue of the test's thread, which later tests share, so what they might leave in
// it matters.
constexpr char16_t kPowerEventName[] = u"Global\\KRN_VID_F2C4_PID_01B3#5_1_ON";

class ServiceControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Seeded before the identity is taken, under 0000, the number in the module's file name.
        testing_support::SeedDriverKey(u"0000", kDevicePath);
        ASSERT_EQ(m_module.InitInstanceIdentityFrom(u"C:\\Program Files\\Morvaleen\\QL8872\\ZH_0000_0.exe"),
                  0);
    }

    DWORD DeviceEvent(DWORD dwType, const GUID& classGuid, const std::u16string& name) {
        // The handler gets a bare pointer into this local buffer, which is gone once the call
        // returns.
        std::vector<std::byte> record = InterfaceRecord(classGuid, name);
        return m_module.HandlerEx(SERVICE_CONTROL_DEVICEEVENT, dwType, record.data(), nullptr);
    }

    platform_tests::FreshPrefix m_prefix;
    CKRNHALQL8872ServiceModule m_module;
};

TEST_F(ServiceControlTest, UnservedControlsAnswerCallNotImplemented) {
    const std::pair<DWORD, DWORD> cases[] = {
        {SERVICE_CONTROL_PAUSE, NO_ERROR},
        {SERVICE_CONTROL_CONTINUE, NO_ERROR},
        {SERVICE_CONTROL_PARAMCHANGE, ERROR_CALL_NOT_IMPLEMENTED},
        {SERVICE_CONTROL_NETBINDDISABLE, ERROR_CALL_NOT_IMPLEMENTED},
        {SERVICE_CONTROL_HARDWAREPROFILECHANGE, ERROR_CALL_NOT_IMPLEMENTED},
        {0, ERROR_CALL_NOT_IMPLEMENTED},
        {15, ERROR_CALL_NOT_IMPLEMENTED},
        {SERVICE_CONTROL_POWEREVENT, NO_ERROR},
        {SERVICE_CONTROL_SESSIONCHANGE, NO_ERROR},
    };
    for (const auto& [dwControl, dwExpected] : cases) {
        // The power and session controls arrive here with null event data, so the handler has to
        // answer them without reading a record. Pause and continue are accepted with NO_ERROR,
        // unlike the other unserved controls.
        EXPECT_EQ(m_module.HandlerEx(dwControl, 10, nullptr, nullptr), dwExpected) << dwControl;
    }
}

TEST_F(ServiceControlTest, TheConsoleHandlerKeepsTheServiceThroughALogOffOnly) {
    // TRUE tells Windows the event is dealt with, so the default handler, which would end the
    // process, does not run. Zero is CTRL_C_EVENT, and FALSE passes it on.
    EXPECT_TRUE(m_module.ConsoleHandlerRoutine(CTRL_LOGOFF_EVENT));
    EXPECT_FALSE(m_module.ConsoleHandlerRoutine(0));
}

TEST_F(ServiceControlTest, OnlyThisDevicesEventsChangeThePowerEvent) {
    m_module.CreatePowerEvent();
    ASSERT_NE(m_module.PowerEvent(), nullptr);
    // Opened by name as another process would do it, which proves the name and not just the
    // module's own handle. SYNCHRONIZE is enough to wait on it.
    HANDLE hOpened = OpenEventW(SYNCHRONIZE, FALSE, kPowerEventName);
    ASSERT_NE(hOpened, nullptr) << GetLastError();

    // The path in a notification may differ in case from the one in the driver key, so the match
    // must ignore case.
    std::u16string upper = kDevicePath;
    for (char16_t& c : upper) {
        c = static_cast<char16_t>(std::towupper(c));
    }
    EXPECT_EQ(DeviceEvent(DBT_DEVICEARRIVAL, kImagingClass, upper), NO_ERROR);
    EXPECT_TRUE(testing_support::IsSet(hOpened));
    // Another scanner, another class, or a type that is no arrival or removal: nothing changes.
    DeviceEvent(DBT_DEVICEREMOVECOMPLETE, kImagingClass,
                u"\\\\?\\usb#vid_f2c4&pid_01b3#5&2#{6bdd1fc6-810f-11d0-bec7-08002be2092f}");
    // The path is right and the class is not, then the other way of failing: both are right but
    // the removal is merely pending. The event set by the arrival has to survive these.
    DeviceEvent(DBT_DEVICEREMOVECOMPLETE, kOtherClass, kDevicePath);
    DeviceEvent(DBT_DEVICEREMOVEPENDING, kImagingClass, kDevicePath);
    EXPECT_TRUE(testing_support::IsSet(hOpened));
    // For this device a failed removal query clears the event, just as a completed removal does.
    DeviceEvent(DBT_DEVICEQUERYREMOVEFAILED, kImagingClass, kDevicePath);
    EXPECT_FALSE(testing_support::IsSet(hOpened));
    // Sets the event again first; it is already clear, and a removal on its own would show
    // nothing.
    DeviceEvent(DBT_DEVICEARRIVAL, kImagingClass, kDevicePath);
    DeviceEvent(DBT_DEVICEREMOVECOMPLETE, kImagingClass, kDevicePath);
    EXPECT_FALSE(testing_support::IsSet(hOpened));
    CloseHandle(hOpened);
}

TEST_F(ServiceControlTest, APathWithoutTheImagingClassMakesNoPowerEvent) {
    // The path stops before the #{class} part, and taking the identity again replaces the one from
    // SetUp. Without that part CreatePowerEvent leaves the handle null.
    testing_support::SeedDriverKey(u"0000", u"\\\\?\\usb#vid_f2c4&pid_01b3#5&1");
    ASSERT_EQ(m_module.InitInstanceIdentityFrom(u"C:\\ZH_0000_0.exe"), 0);
    m_module.CreatePowerEvent();
    EXPECT_EQ(m_module.PowerEvent(), nullptr);
}

TEST_F(ServiceControlTest, PresenceMatchesThePathInAnyCaseAndNeverAnEmptyOne) {
    EXPECT_FALSE(m_module.IsOnLine());
    platform::DeviceRecord record;
    record.instanceId = kInstanceId;
    record.setupClass = kImagingClass;
    // Ends in the same 0000 as the driver key that the fixture seeded.
    record.driver = u"{6bdd1fc6-810f-11d0-bec7-08002be2092f}\\0000";
    record.interfaces = {platform::DeviceInterface{kImagingClass, u""}};
    ASSERT_TRUE(platform::PlugInDevice(record));
    std::u16string upper = kDevicePath;
    for (char16_t& c : upper) {
        c = static_cast<char16_t>(std::towupper(c));
    }
    testing_support::SeedString(HKEY_LOCAL_MACHINE, testing_support::DriverKeyPath(u"0000"), u"SymbolicName",
                                upper);
    // The identity is not taken again after SymbolicName changes, so the answer follows the
    // registry at the time of the call.
    EXPECT_TRUE(m_module.IsOnLine());
    testing_support::SeedString(HKEY_LOCAL_MACHINE, testing_support::DriverKeyPath(u"0000"), u"SymbolicName",
                                u"");
    // The device is still plugged in, so the changed SymbolicName alone turns the answer to false.
    EXPECT_FALSE(m_module.IsOnLine());
    platform::UnplugDevice(kInstanceId);
}

TEST_F(ServiceControlTest, TheMainLoopServesEveryQueuedMessageInOneTurn) {
    // Four queued calls and the quit: served one per wait, each would wait out the loop's 2000 ms.
    MSG message;
    // A thread has no message queue until it first uses one, and PostThreadMessageW fails without
    // it. PM_NOREMOVE leaves anything already queued in place.
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0));
    }
    // WM_QUIT is handed out after the posted messages, so the loop must get through all four
    // before it can end.
    PostQuitMessage(0);
    const ULONGLONG start = GetTickCount64();
    m_module.RunMessageLoop();
    // The bound is one full wait of the loop, so a single time-out along the way already fails the
    // test.
    EXPECT_LT(GetTickCount64() - start, 2000u);
}

// A scanner object whose device stays in use by another connection.
class BusyScanner final : public IParkedScanner {
public:
    // The count starts at zero and Release does not delete, so the object can live on the stack
    // and the test can check that the references balance.
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override { return --m_references; }
    // Being busy at each try, the scanner cannot grant the parked lock, which leaves the stop to
    // answer it.
    HRESULT LockNow(DWORD) override { return KRNHAL_E_BUSY; }
    HRESULT OpenNow() override { return S_OK; }
    HRESULT ReadNow(BSTR, BSTR, LONG) override { return S_OK; }
    ULONG References() const { return m_references; }

private:
    ULONG m_references = 0;
};

// A client whose lock waits parked when the service stops is answered by the stop, not left to
// its own time-out.
TEST_F(ServiceControlTest, TheEndOfTheMainLoopAnswersTheParkedRequests) {
    BusyScanner scanner;
    // Empty until the writer runs, which tells no answer from an answer with any code. The writer
    // holds it by reference, so it must outlive the parked request.
    std::optional<HRESULT> answered;
    auto answer = std::make_shared<platform::DeferredAnswer>(1, -1, [](const auto&) { return true; });
    answer->SetWriter([&answered](HRESULT hr, platform::MarshalWriter&) {
        answered = hr;
        return true;
    });
    m_module.GetParkedRequests().Park(
        ParkedRequest{ParkedScannerRef(&scanner), answer, ParkedCaller{}, ParkedLock{4242, 600000}});
    // The stop is given before the loop starts, so RunMessageLoop returns by itself on this
    // thread.
    EXPECT_EQ(m_module.HandlerEx(SERVICE_CONTROL_STOP, 0, nullptr, nullptr), NO_ERROR);
    m_module.RunMessageLoop();
    EXPECT_EQ(answered, std::optional<HRESULT>(CO_E_SERVER_STOPPING));
    EXPECT_EQ(m_module.GetParkedRequests().Count(), 0u);
    // Back at zero: the queue let go of the scanner along with the request, before the local
    // object goes out of scope.
    EXPECT_EQ(scanner.References(), 0u);
    m_module.GetParkedRequests().Close(E_ABORT); // nothing of the test's is left behind
    MSG message;
    // Empties the thread's queue, since a leftover quit message would end the loop of a later test
    // on this thread at once.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
}

TEST_F(ServiceControlTest, AStopBeforeTheLoopRunsStillEndsIt) {
    // The stop has to be remembered until the loop begins. If it were lost, RunMessageLoop would
    // not return and the test would hang instead of failing.
    EXPECT_EQ(m_module.HandlerEx(SERVICE_CONTROL_STOP, 0, nullptr, nullptr), NO_ERROR);
    m_module.RunMessageLoop();
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
}

} // namespace
