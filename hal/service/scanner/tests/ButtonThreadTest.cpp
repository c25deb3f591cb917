// The service-owned scanner object's button thread against the real driver and an in-process
// simulated scanner (product 01B3, whose one key counts as Button3 while the panel is in duplex
// mode): the events a press sets, the DisableButtons bits, polling switched off and on, and the
// thread's start and stop through the session state codes. The test creates the button events as
// the button-launch application would.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ScannerFixture.h"
#include "hal/service/scanner/events/ButtonThreadControl.h"
#include "interfaces/KRNIdentifiers.h"
#include "platform/kernel32/clock.h"
#include "platform/text/unicode.h"
#include "testing/platform/RealTimeWait.h"
#include "testing/platform/SteppedClock.h"

namespace halsvc_scanner_tests {
namespace {

constexpr char16_t kFriendlyName[] = u"QL8872 #1";
constexpr auto kRealLimit = std::chrono::seconds(20);

std::u16string AdapterClass() {
    const std::u16string braced = platform::FormatGuid(CLSID_KRNButtonHardwareInterface);
    return braced.substr(1, braced.size() - 2);
}

std::u16string EventName(const std::u16string& tail) {
    return u"Global\\{" + AdapterClass() + u"}!" + kFriendlyName + u"!" + tail;
}

std::u16string ToText(int value) {
    return platform::Utf8ToUtf16(std::to_string(value));
}

// Sets or deletes HKLM "Software\Morvaleen\QL8872" DisableButtons.
void SetDisableButtons(const DWORD* value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Morvaleen\\QL8872", 0, nullptr, 0,
                              KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (value != nullptr) {
        ASSERT_EQ(RegSetValueExW(key, u"DisableButtons", 0, REG_DWORD, reinterpret_cast<const BYTE*>(value),
                                 sizeof(*value)),
                  ERROR_SUCCESS);
    } else {
        RegDeleteValueW(key, u"DisableButtons");
    }
    RegCloseKey(key);
}

// The events the button-launch application creates, by event index (SIMPLEX F1 to F9, then DUPLEX
// F1 to F9), and the Configure event.
class ApplicationEvents {
public:
    ApplicationEvents() {
        for (int duplex = 0; duplex < 2; ++duplex) {
            for (int function = 1; function <= 9; ++function) {
                const int index = duplex != 0 ? function + 8 : function - 1;
                const std::u16string name = EventName((duplex != 0 ? u"DUPLEX:F" : u"SIMPLEX:F") +
                                                      ToText(function) + u"!" + ToText(index));
                m_buttons.push_back(CreateEventW(nullptr, FALSE, FALSE, name.c_str()));
            }
        }
        m_configure = CreateEventW(nullptr, FALSE, FALSE, EventName(u"Configure").c_str());
    }
    ~ApplicationEvents() {
        for (HANDLE event : m_buttons) {
            CloseHandle(event);
        }
        CloseHandle(m_configure);
    }
    ApplicationEvents(const ApplicationEvents&) = delete;
    ApplicationEvents& operator=(const ApplicationEvents&) = delete;

    bool AllMade() const {
        return m_configure != nullptr &&
               std::none_of(m_buttons.begin(), m_buttons.end(), [](HANDLE h) { return h == nullptr; });
    }
    // The index of the button event that is set (taking it), or -1.
    int TakeSetButton() {
        for (std::size_t i = 0; i < m_buttons.size(); ++i) {
            if (WaitForSingleObject(m_buttons[i], 0) == WAIT_OBJECT_0) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    // Waits in real time for a button event; its index, or -1.
    int WaitForButton(std::chrono::milliseconds limit = kRealLimit) {
        int index = -1;
        platform_tests::WaitUntil([&] { return (index = TakeSetButton()) >= 0; }, limit);
        return index;
    }
    bool TakeConfigure() { return WaitForSingleObject(m_configure, 0) == WAIT_OBJECT_0; }

private:
    std::vector<HANDLE> m_buttons;
    HANDLE m_configure = nullptr;
};

class ButtonThreadTest : public ScannerTest {
protected:
    void SetUp() override {
        ScannerTest::SetUp();
        // A poll period of 10 ms and the 60000 ms start and stop waits of 2.4 s, in real time:
        // room enough for a thread's start on a loaded machine.
        ASSERT_TRUE(platform::SetClockSpeed(25));
        module.friendlyName = kFriendlyName;
        ASSERT_TRUE(events.AllMade());
    }
    void TearDown() override {
        if (service != nullptr) {
            service->SessionStateChanged(0);
        }
        service.reset();
        ScannerTest::TearDown();
    }

    void MakeServiceScanner() {
        service = ScannerPtr(
            new CKRNHALScanner(&module, path, u"scanlld.dll", u"fwloader.exe", true, &module.scan));
    }
    // Locks for the client once the thread sits between its cycles: the clock stands still for the
    // call, so the cycle under way ends and the next does not begin. With the clock running fast,
    // a thread cycling on a loaded machine can take the lock again each time before the client's
    // wait wakes, for the client's whole time-out.
    HRESULT LockBetweenCycles(IKRNHAL* client) {
        platform_tests::SteppedClock still;
        return Lock(client, 60000);
    }
    void StartThread() {
        MakeServiceScanner();
        EXPECT_EQ(service->SessionStateChanged(0x8000), S_OK);
        ASSERT_TRUE(service->HasButtonThread());
        ASSERT_NO_FATAL_FAILURE(WaitUntilPolling());
    }
    // The thread has opened its connection and reads the device's key events.
    void WaitUntilPolling() {
        ASSERT_TRUE(service->IsBound()) << "the thread's start was given up";
        const std::size_t reads = KeyReads();
        platform_tests::WaitUntil([&] { return KeyReads() >= reads + 2; }, kRealLimit);
        ASSERT_GE(KeyReads(), reads + 2) << "the thread does not poll";
    }

    // One press of the panel's key with the function shown: short (pressed and let go) or long.
    void Press(bool duplex, bool longPress, int function) {
        sim::Panel& panel = scanner->GetPanel();
        panel.SetPanelState(static_cast<BYTE>((duplex ? 0x80 : 0x00) | function));
        if (longPress) {
            panel.QueueKeyEvent(sim::KeyData(2, 0));
        } else {
            panel.QueueKeyEvent(sim::KeyData(1, 0));
            panel.QueueKeyEvent(sim::KeyData(1, 0));
        }
    }

    std::size_t KeyReads() {
        const std::vector<std::string> names = scanner->GetTranscript().CommandNames();
        return static_cast<std::size_t>(
            std::count_if(names.begin(), names.end(), [](const std::string& name) {
                return name.find("key event") != std::string::npos;
            }));
    }
    // Waits until the device's key events were read and the thread polled a few times more, so
    // that anything the press was going to set is set by then.
    void WaitUntilPressTaken() {
        platform_tests::WaitUntil([&] { return scanner->GetPanel().QueuedKeyEvents() == 0; }, kRealLimit);
        const std::size_t reads = KeyReads();
        platform_tests::WaitUntil([&] { return KeyReads() >= reads + 3; }, kRealLimit);
        ASSERT_EQ(scanner->GetPanel().QueuedKeyEvents(), 0u);
        ASSERT_GE(KeyReads(), reads + 3) << "the thread stopped polling";
    }

    ApplicationEvents events;
    ScannerPtr service;
};

TEST_F(ButtonThreadTest, APressSetsTheEventOfItsFeedModeAndFunctionAndALongPressTheConfigureEventToo) {
    struct Case {
        bool duplex;
        bool longPress;
        int function;
        int index; // the event's index in its name: F-1 for SIMPLEX, F+8 for DUPLEX
    };
    const Case cases[] = {
        {false, false, 3, 2}, // "!SIMPLEX:F3!2"
        {true, false, 1, 9},  // "!DUPLEX:F1!9"
        {false, true, 5, 4},  // Configure, then "!SIMPLEX:F5!4"
        {true, true, 9, 17},
    };
    ASSERT_NO_FATAL_FAILURE(StartThread());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "duplex " << c.duplex << " long " << c.longPress << " F" << c.function);
        Press(c.duplex, c.longPress, c.function);
        EXPECT_EQ(events.WaitForButton(), c.index);
        EXPECT_EQ(events.TakeConfigure(), c.longPress);
        // After an event the thread pauses 2000 ms (here 80 ms): the next press waits for it.
        const ULONGLONG setAt = GetTickCount64();
        Press(c.duplex, false, c.function);
        EXPECT_EQ(events.WaitForButton(), c.index);
        EXPECT_GE(GetTickCount64() - setAt, 1500u);
    }
}

TEST_F(ButtonThreadTest, DisableButtonsBitsSilenceAButtonOrItsLongPress) {
    struct Case {
        DWORD disable;
        bool duplex;
        bool longPress;
        bool sets;
    };
    const Case cases[] = {
        {0x10000, false, true, false}, {0x10000, false, false, true}, {0x10000, true, true, true},
        {0x20000, true, true, false},  {0x20000, true, false, true},  {0x1, false, false, false},
        {0x1, false, true, false},     {0x1, true, false, true},      {0x2, true, true, false},
        {0x2, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "DisableButtons 0x" << std::hex << c.disable << " duplex "
                                        << c.duplex << " long " << c.longPress);
        ASSERT_NO_FATAL_FAILURE(SetDisableButtons(&c.disable));
        // The switch is read when the thread starts.
        ASSERT_NO_FATAL_FAILURE(StartThread());
        Press(c.duplex, c.longPress, 2);
        if (c.sets) {
            EXPECT_EQ(events.WaitForButton(), c.duplex ? 10 : 1);
        } else {
            ASSERT_NO_FATAL_FAILURE(WaitUntilPressTaken());
            EXPECT_EQ(events.TakeSetButton(), -1);
        }
        // A silenced long press sets no Configure event either.
        EXPECT_EQ(events.TakeConfigure(), c.sets && c.longPress);
        EXPECT_EQ(service->SessionStateChanged(0x8004), S_OK);
        EXPECT_FALSE(service->HasButtonThread());
    }
}

TEST_F(ButtonThreadTest, WhilePollingIsOffTheDeviceIsLeftAloneAndTheFirstCycleAfterSetsNothing) {
    ASSERT_NO_FATAL_FAILURE(StartThread());
    IKRNHAL* client = MakeObject();
    ASSERT_NE(client, nullptr);
    ASSERT_EQ(Control(client, KRNHAL_CC_OPEN).hr, S_OK);
    {
        // Polling is switched off while the thread is known to sit in its wait, so that no cycle
        // is under way past its check of the switch: a client holds the lock, which makes every
        // cycle end in a sweep without touching the device, and a sweep at the time the stopped
        // clock shows is followed by a wait that only a further step can end. The clock stops
        // first: a thread that cycles on a loaded machine could otherwise take the lock again
        // each time before the client's wait wakes, for the client's whole time-out. The client's
        // lock sweeps too, at the same stopped time, while the thread may still be inside a cycle
        // begun before the lock: only a sweep after the lock is the thread's.
        platform_tests::SteppedClock clock;
        ASSERT_EQ(Lock(client, 60000), S_OK); // free once the cycle under way ends
        const int sweepsBefore = module.iSweeps.load();
        ASSERT_TRUE(clock.AdvanceUntil(
            [&] {
                return module.iSweeps.load() > sweepsBefore &&
                       module.lastSweepTick.load() == GetTickCount64();
            },
            kButtonPollMs, 20))
            << "the thread does not cycle";
        service->EnableButtonPolling(0);
        ASSERT_EQ(Unlock(client), S_OK);

        // Some 20 poll periods pass: the device hears nothing, the press stays queued, and the
        // thread does not even ask for the lock.
        Press(false, false, 4);
        const std::size_t commands = scanner->GetTranscript().CommandNames().size();
        const int sweeps = module.iSweeps.load();
        EXPECT_FALSE(clock.AdvanceUntil(
            [&] { return scanner->GetTranscript().CommandNames().size() != commands; }, kButtonPollMs, 20));
        EXPECT_EQ(scanner->GetTranscript().CommandNames().size(), commands);
        EXPECT_EQ(scanner->GetPanel().QueuedKeyEvents(), 2u);
        EXPECT_EQ(module.iSweeps.load(), sweeps);
    }

    // Back on: the first cycle takes the press from the device but sets nothing.
    service->EnableButtonPolling(1);
    ASSERT_NO_FATAL_FAILURE(WaitUntilPressTaken());
    EXPECT_EQ(events.TakeSetButton(), -1);
    Press(false, false, 4);
    EXPECT_EQ(events.WaitForButton(), 3);
}

TEST_F(ButtonThreadTest, ALockHeldByAClientSkipsTheCycleAndSweepsForDeadClients) {
    ASSERT_NO_FATAL_FAILURE(StartThread());
    IKRNHAL* client = MakeObject();
    ASSERT_NE(client, nullptr);
    ASSERT_EQ(Control(client, KRNHAL_CC_OPEN).hr, S_OK);
    ASSERT_EQ(LockBetweenCycles(client), S_OK);
    Press(false, false, 1);
    const int sweeps = module.iSweeps.load();
    platform_tests::WaitUntil([&] { return module.iSweeps.load() >= sweeps + 3; }, kRealLimit);
    EXPECT_GE(module.iSweeps.load(), sweeps + 3);
    EXPECT_EQ(scanner->GetPanel().QueuedKeyEvents(), 2u);
    EXPECT_EQ(events.TakeSetButton(), -1);
    // Once the client lets go, the press is read.
    ASSERT_EQ(Unlock(client), S_OK);
    EXPECT_EQ(events.WaitForButton(), 0);
}

TEST_F(ButtonThreadTest, WithoutTheApplicationsEventsAPressSetsNothingAndTheServiceCreatesNone) {
    // A device whose friendly name no application created events for.
    module.friendlyName = u"Nobody listens";
    ASSERT_NO_FATAL_FAILURE(StartThread());
    Press(false, true, 6);
    ASSERT_NO_FATAL_FAILURE(WaitUntilPressTaken());
    for (const std::u16string tail : {u"SIMPLEX:F6!5", u"Configure"}) {
        const std::u16string name = u"Global\\{" + AdapterClass() + u"}!Nobody listens!" + tail;
        EXPECT_EQ(OpenEventW(SYNCHRONIZE, FALSE, name.c_str()), nullptr);
    }
    EXPECT_EQ(events.TakeSetButton(), -1);
    EXPECT_FALSE(events.TakeConfigure());
}

TEST_F(ButtonThreadTest, SessionCodesStartAndStopTheThreadAsTheirReactionsSay) {
    // Stops one after another: each may take its whole allowance of 60000 ms, which at the fixture's
    // speed is 2.4 s of real time, and on a loaded machine a thread in the middle of a cycle can
    // miss that. A thread left to finish would then open its connection late and flush the key
    // events of the next press. At this speed the allowance is 12 s.
    ASSERT_TRUE(platform::SetClockSpeed(5));
    MakeServiceScanner();
    struct Step {
        DWORD code;
        bool running; // afterwards
    };
    // Console connect starts nothing; suspend stops, a resume does not start again; only an
    // arrival does; removal and service stop stop.
    const Step steps[] = {{1, false},     {0x8000, true},  {0x8000, true},  {2, true},
                          {0x4006, true}, {0x4004, false}, {0x4012, false}, {0x8000, true},
                          {0x8002, true}, {0x8004, false}, {0x8000, true},  {0, false}};
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << step.code);
        EXPECT_EQ(service->SessionStateChanged(step.code), S_OK);
        EXPECT_EQ(service->HasButtonThread(), step.running);
    }
    // A restarted thread polls again.
    ASSERT_EQ(service->SessionStateChanged(0x8000), S_OK);
    ASSERT_NO_FATAL_FAILURE(WaitUntilPolling());
    Press(true, false, 2);
    EXPECT_EQ(events.WaitForButton(), 10);
    // A stop while the thread waits ends it within about one wait period (2000 ms), not the
    // 60000 ms the stop allows (the bound is 4 s of real time here).
    const ULONGLONG before = GetTickCount64();
    EXPECT_EQ(service->SessionStateChanged(0x4004), S_OK);
    EXPECT_LT(GetTickCount64() - before, 60000u / 3);
    EXPECT_TRUE(service->IsBound());
}

TEST_F(ButtonThreadTest, AFailedFirmwareCheckLeavesARunningThreadPolling) {
    ASSERT_NO_FATAL_FAILURE(StartThread());
    // The scanner looks absent to the check (no power event): its open fails.
    ASSERT_TRUE(power->Reset());
    EXPECT_EQ(service->SessionStateChanged(1), S_OK);
    ASSERT_TRUE(power->Set());
    EXPECT_TRUE(service->HasButtonThread());
    Press(false, false, 7);
    EXPECT_EQ(events.WaitForButton(), 6);
}

TEST_F(ButtonThreadTest, AThreadThatCannotOpenTheDeviceEndsAndANewStartPollsAgain) {
    MakeServiceScanner();
    ASSERT_TRUE(power->Reset());
    EXPECT_EQ(service->SessionStateChanged(0x8000), S_OK);
    // The thread ends on its failed open (the power stays off until it has); it is only stopped
    // and started again by the codes.
    platform_tests::WaitUntil([&] { return !service->IsButtonThreadRunning(); }, kRealLimit);
    ASSERT_FALSE(service->IsButtonThreadRunning());
    EXPECT_TRUE(service->HasButtonThread());
    EXPECT_FALSE(service->IsOpen());
    EXPECT_EQ(KeyReads(), 0u);
    ASSERT_TRUE(power->Set());
    ASSERT_EQ(service->SessionStateChanged(0x8004), S_OK);
    ASSERT_EQ(service->SessionStateChanged(0x8000), S_OK);
    ASSERT_NO_FATAL_FAILURE(WaitUntilPolling());
    Press(false, false, 1);
    EXPECT_EQ(events.WaitForButton(), 0);
}

TEST_F(ButtonThreadTest, AThreadThatCannotOpenYetTriesAgainAndPollsOnceItCan) {
    MakeServiceScanner();
    ASSERT_TRUE(power->Reset());
    {
        // The clock stands still, so the thread waits for its next try until the power is back.
        platform_tests::SteppedClock still;
        EXPECT_EQ(service->SessionStateChanged(0x8000), S_OK);
        std::this_thread::sleep_for(std::chrono::milliseconds(200)); // its first open, refused
        ASSERT_TRUE(power->Set());
    }
    ASSERT_NO_FATAL_FAILURE(WaitUntilPolling());
    EXPECT_TRUE(service->IsButtonThreadRunning());
    Press(false, false, 1);
    EXPECT_EQ(events.WaitForButton(), 0);
}

// The module's sweep, which the thread runs first thing, can be held up to keep the thread from
// starting in time.
class StallingSweep {
public:
    void Stall() {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stalled = true;
        m_held = 0;
    }
    void Release() {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_stalled = false;
        }
        m_changed.notify_all();
    }
    void Sweep() {
        std::unique_lock<std::mutex> guard(m_lock);
        if (m_stalled) {
            ++m_held;
            m_changed.notify_all();
        }
        m_changed.wait_for(guard, kRealLimit, [&] { return !m_stalled; });
    }
    // True once a sweep has been held up since the stall began.
    bool WaitUntilASweepIsHeld() {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, kRealLimit, [&] { return m_held > 0; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_stalled = false;
    int m_held = 0;
};

TEST_F(ButtonThreadTest, AThreadThatDoesNotStartOrEndInTimeIsLeftToFinishNotKilled) {
    // A parent whose sweep stalls while asked to: the thread's first step, and its step after a
    // refused lock.
    struct Parent final : public IHALScannerParent {
        void ReleaseScanner() override {}
        void CleanupDeadClients() override { stall.Sweep(); }
        void RegisterClient(CKRNHALScanner*, DWORD) override {}
        void UnregisterClient(CKRNHALScanner*) override {}
        std::u16string GetFriendlyName() override { return kFriendlyName; }
        StallingSweep stall;
    } parent;

    // The start gives up after 60000 ms (2.4 s): the thread is asked to stop and left; the object
    // gives its driver up and starts no further thread.
    parent.stall.Stall();
    auto* pLeft = new CKRNHALScanner(&parent, path, u"scanlld.dll", u"", true, &module.scan);
    EXPECT_EQ(pLeft->SessionStateChanged(0x8000), S_OK);
    EXPECT_FALSE(pLeft->HasButtonThread());
    EXPECT_FALSE(pLeft->IsBound());
    EXPECT_EQ(pLeft->SessionStateChanged(0x8000), S_OK);
    EXPECT_FALSE(pLeft->HasButtonThread());
    // The owner lets go; the thread still holds its reference and runs on when the sweep returns,
    // then ends by itself on the stop event it was left with, closing its connection.
    pLeft->Release();
    parent.stall.Release();
    platform_tests::WaitUntil([&] { return scanner->OpenHandles() == 0; }, kRealLimit);

    // The stop: a client holds the lock, so the thread sweeps after each refused lock; the sweep
    // stalls past the stop's 60000 ms.
    IKRNHAL* client = MakeObject();
    ASSERT_NE(client, nullptr);
    ASSERT_EQ(Control(client, KRNHAL_CC_OPEN).hr, S_OK);
    ASSERT_EQ(LockBetweenCycles(client), S_OK);
    auto* pStopped = new CKRNHALScanner(&parent, path, u"scanlld.dll", u"", true, &module.scan);
    ASSERT_EQ(pStopped->SessionStateChanged(0x8000), S_OK);
    ASSERT_TRUE(pStopped->HasButtonThread());
    parent.stall.Stall();
    ASSERT_TRUE(parent.stall.WaitUntilASweepIsHeld());
    EXPECT_EQ(pStopped->SessionStateChanged(0x8004), S_OK);
    EXPECT_FALSE(pStopped->HasButtonThread());
    EXPECT_TRUE(Logged("it is left to finish"));
    pStopped->Release();
    parent.stall.Release();
    ASSERT_EQ(Unlock(client), S_OK);
    ASSERT_EQ(Control(client, KRNHAL_CC_CLOSE).hr, S_OK);
    platform_tests::WaitUntil([&] { return scanner->OpenHandles() == 0; }, kRealLimit);
    EXPECT_EQ(scanner->OpenHandles(), 0u);
}

} // namespace
} // namespace halsvc_scanner_tests

namespace halsvc_scanner_tests {
namespace {

// The sleep-time switch, which nothing calls yet: an extended time only when Min equals Max.
TEST_F(ScannerTest, TheSleepTimeSwitchNeedsAllThreeValuesAndMinEqualToMax) {
    const ScannerPtr object = MakeScanner();
    DWORD extended = 7;
    DWORD maximum = 0;
    EXPECT_FALSE(object->GetSleepTime(u"QL8872", extended, maximum));
    EXPECT_EQ(extended, 0u);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Morvaleen\\QL8872\\SleepTime", 0, nullptr, 0,
                              KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    auto set = [&](const char16_t* name, DWORD value) {
        RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    };
    set(u"ExtendedSleepTime", 240);
    set(u"Max", 60);
    EXPECT_FALSE(object->GetSleepTime(u"QL8872", extended, maximum)); // no Min
    set(u"Min", 30);
    EXPECT_FALSE(object->GetSleepTime(u"QL8872", extended, maximum));
    EXPECT_EQ(extended, 0u);
    set(u"Min", 60);
    EXPECT_TRUE(object->GetSleepTime(u"QL8872", extended, maximum));
    EXPECT_EQ(extended, 240u);
    EXPECT_EQ(maximum, 60u);
    RegCloseKey(key);

    // The due test answers false for times that make no period, and for an event nobody made.
    EXPECT_FALSE(object->IsExtendedSleepDue(u"Global\\NoSuchSleepEvent", 240, 60));
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, u"Global\\KrnSleepDueTest");
    EXPECT_FALSE(object->IsExtendedSleepDue(u"Global\\KrnSleepDueTest", 30, 60));
    EXPECT_FALSE(object->IsExtendedSleepDue(u"Global\\KrnSleepDueTest", 0, 60));
    // The first call starts the period; at once after it nothing is due.
    EXPECT_TRUE(object->IsExtendedSleepDue(u"Global\\KrnSleepDueTest", 240, 60));
    EXPECT_FALSE(object->IsExtendedSleepDue(u"Global\\KrnSleepDueTest", 240, 60));
    CloseHandle(event);
}

} // namespace
} // namespace halsvc_scanner_tests
