// The list of client scanner objects, client registration and the sweep of ended clients, with
// HAL COM objects made in this process (scanlld is not installed: the objects stay unbound).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>
#include <utility>

#include "hal/service/CKRNHALQL8872ServiceModule.h"
#include "hal/service/scanner/CKRNHALScannerObject.h"
#include "interfaces/KRNHAL.h"
#include "testing/platform/FreshPrefix.h"
#include "testing/platform/RealTimeWait.h"
#include "testing/platform/SteppedClock.h"

namespace {

// The id of a process that has ended.
DWORD EndedProcessId() {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(0);
    }
    ::waitpid(pid, nullptr, 0);
    return static_cast<DWORD>(pid);
}

class ClientTrackingTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(m_module.InitInstanceIdentityFrom(u"C:\\ZH_0003_0.exe"), 0); }

    IKRNHAL* MakeObject() {
        IKRNHAL* pHAL = nullptr;
        EXPECT_EQ(kQZ_CLS_CKRNHALSCANNER_0::Create(m_module.ObjectLocks(), nullptr, IID_IKRNHAL,
                                                   reinterpret_cast<void**>(&pHAL)),
                  S_OK);
        return pHAL;
    }
    static HRESULT Control(IKRNHAL* pHAL, LONG lCC, DWORD dwValue) {
        BSTR strOut = nullptr;
        VARIANT in{};
        in.vt = VT_UI4;
        in.ulVal = dwValue;
        VARIANT out{};
        const HRESULT hr = pHAL->Control(lCC, nullptr, &strOut, &in, &out);
        SysFreeString(strOut);
        return hr;
    }

    platform_tests::FreshPrefix m_prefix;
    CKRNHALQL8872ServiceModule m_module;
};

TEST_F(ClientTrackingTest, ObjectsEnterAndLeaveTheListWithTheirComObjects) {
    IKRNHAL* pFirst = MakeObject();
    IKRNHAL* pSecond = MakeObject();
    ASSERT_NE(pFirst, nullptr);
    ASSERT_NE(pSecond, nullptr);
    EXPECT_EQ(m_module.ScannerCount(), 2u);
    EXPECT_EQ(m_module.GetLockCount(), 2);
    pFirst->Release();
    EXPECT_EQ(m_module.ScannerCount(), 1u);
    pSecond->Release();
    EXPECT_EQ(m_module.ScannerCount(), 0u);
    EXPECT_EQ(m_module.GetLockCount(), 0);
}

TEST_F(ClientTrackingTest, RegistrationTwiceCountsOnceAndTheComObjectsEndRemovesIt) {
    IKRNHAL* pHAL = MakeObject();
    ASSERT_NE(pHAL, nullptr);
    EXPECT_EQ(Control(pHAL, KRNHAL_CC_DISABLE_BUTTON_THREAD, GetCurrentProcessId()), S_OK);
    EXPECT_EQ(Control(pHAL, KRNHAL_CC_DISABLE_BUTTON_THREAD, GetCurrentProcessId()), S_OK);
    EXPECT_EQ(m_module.ClientCount(), 1u);
    EXPECT_EQ(Control(pHAL, KRNHAL_CC_ENABLE_BUTTON_THREAD, 0), S_OK);
    EXPECT_EQ(m_module.ClientCount(), 0u);
    EXPECT_EQ(Control(pHAL, KRNHAL_CC_DISABLE_BUTTON_THREAD, GetCurrentProcessId()), S_OK);
    pHAL->Release();
    EXPECT_EQ(m_module.ClientCount(), 0u);
}

TEST_F(ClientTrackingTest, TheSweepReleasesEveryObjectOfAnEndedOwnerAndItsRegistrations) {
    const DWORD dwEnded = EndedProcessId();
    IKRNHAL* pDeadA = MakeObject();
    IKRNHAL* pDeadB = MakeObject();
    IKRNHAL* pOwnerless = MakeObject();
    IKRNHAL* pLiving = MakeObject();
    // A registration made for the ended process by an object that itself stays.
    ASSERT_EQ(Control(pLiving, KRNHAL_CC_DISABLE_BUTTON_THREAD, dwEnded), S_OK);
    ASSERT_EQ(Control(pDeadA, KRNHAL_CC_SET_PROCESS_ID, dwEnded), S_OK);
    ASSERT_EQ(Control(pDeadB, KRNHAL_CC_SET_PROCESS_ID, dwEnded), S_OK);
    ASSERT_EQ(Control(pLiving, KRNHAL_CC_SET_PROCESS_ID, GetCurrentProcessId()), S_OK);
    ASSERT_EQ(m_module.ClientCount(), 1u);
    m_module.CleanupDeadClients();
    EXPECT_EQ(m_module.ScannerCount(), 2u);
    EXPECT_EQ(m_module.ClientCount(), 0u);
    // A released object answers a failure and reaches nothing.
    LONG lStatus = 1;
    EXPECT_TRUE(FAILED(pDeadA->UnlockScanner(&lStatus)));
    for (IKRNHAL* pHAL : {pDeadA, pDeadB, pOwnerless, pLiving}) {
        pHAL->Release();
    }
    EXPECT_EQ(m_module.ScannerCount(), 0u);
}

TEST_F(ClientTrackingTest, EveryRegistrationOfAnEndedProcessGoesWithItsFirstSweptObject) {
    const DWORD dwEnded = EndedProcessId();
    IKRNHAL* pDead = MakeObject();
    IKRNHAL* pFirst = MakeObject();
    IKRNHAL* pSecond = MakeObject();
    // Registrations first: each runs the sweep, which would release the dead owner's object.
    ASSERT_EQ(Control(pFirst, KRNHAL_CC_DISABLE_BUTTON_THREAD, dwEnded), S_OK);
    ASSERT_EQ(Control(pSecond, KRNHAL_CC_DISABLE_BUTTON_THREAD, dwEnded), S_OK);
    ASSERT_EQ(Control(pDead, KRNHAL_CC_SET_PROCESS_ID, dwEnded), S_OK);
    ASSERT_EQ(m_module.ClientCount(), 2u);
    m_module.CleanupDeadClients();
    EXPECT_EQ(m_module.ClientCount(), 0u);
    EXPECT_EQ(m_module.ScannerCount(), 2u);
    for (IKRNHAL* pHAL : {pDead, pFirst, pSecond}) {
        pHAL->Release();
    }
}

// Takes away what this thread's queue still holds: the quit message of a stop stays queued when
// the stop's event ended the loop first.
void DrainThreadMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
}

// Runs an action inside a turn of the main loop, as a client's call arrives there; the action is
// told how many times it ran before.
class LoopAction {
public:
    explicit LoopAction(std::function<void(int)> action) : m_action(std::move(action)) {
        s_pCurrent = this;
        m_hWnd = platform::CreateMessageWindow(&LoopAction::WindowProcedure);
        EXPECT_NE(m_hWnd, nullptr);
    }
    ~LoopAction() {
        DestroyWindow(m_hWnd);
        s_pCurrent = nullptr;
    }
    LoopAction(const LoopAction&) = delete;
    LoopAction& operator=(const LoopAction&) = delete;

    // Any thread.
    void Post() { EXPECT_TRUE(PostMessageW(m_hWnd, WM_APP, 0, 0)); }
    int Runs() const { return m_iRuns.load(); }

private:
    static LRESULT CALLBACK WindowProcedure(HWND, UINT uMsg, WPARAM, LPARAM) {
        if (uMsg == WM_APP && s_pCurrent != nullptr) {
            s_pCurrent->m_action(s_pCurrent->m_iRuns.load());
            ++s_pCurrent->m_iRuns;
        }
        return 0;
    }

    static inline LoopAction* s_pCurrent = nullptr;
    std::function<void(int)> m_action;
    HWND m_hWnd = nullptr;
    std::atomic<int> m_iRuns{0};
};

// The period runs from the last sweep, however many turns the loop makes meanwhile: an owner that
// ends in a turn after a sweep keeps its object until a period after that sweep, also when the
// loop began longer ago.
TEST_F(ClientTrackingTest, TheLoopSweepsOncePerPeriodWhateverItServes) {
    platform_tests::SteppedClock clock;
    IKRNHAL* pFirst = MakeObject();
    IKRNHAL* pSecond = MakeObject();
    const DWORD dwEnded = EndedProcessId();
    ASSERT_EQ(Control(pFirst, KRNHAL_CC_SET_PROCESS_ID, dwEnded), S_OK);
    // The first turn only shows that the loop runs; in the second the other object's owner is
    // set, and found ended.
    LoopAction turn([&](int iRun) {
        if (iRun == 1) {
            EXPECT_EQ(Control(pSecond, KRNHAL_CC_SET_PROCESS_ID, dwEnded), S_OK);
        }
    });
    // A quit message an earlier loop of this thread left would end this one at once.
    DrainThreadMessages();
    turn.Post();
    std::thread client([&] {
        EXPECT_TRUE(platform_tests::WaitUntil([&] { return turn.Runs() == 1; }));
        // A sweep asked for (as the button thread asks) part of a period after the loop began.
        clock.Advance(kMainLoopWaitMs * 3 / 4);
        m_module.CleanupDeadClients();
        EXPECT_TRUE(platform_tests::WaitUntil([&] { return m_module.ScannerCount() == 1; }));
        // A period after the loop's start, half of one after the sweep.
        clock.Advance(kMainLoopWaitMs / 2);
        // A sweep check follows every turn's calls, also the turn that the stop ends.
        turn.Post();
        EXPECT_TRUE(platform_tests::WaitUntil([&] { return turn.Runs() == 2; }));
        m_module.HandlerEx(SERVICE_CONTROL_STOP, 0, nullptr, nullptr);
    });
    m_module.RunMessageLoop();
    client.join();
    EXPECT_EQ(m_module.ScannerCount(), 1u) << "swept again within the period";
    DrainThreadMessages();
    for (IKRNHAL* pHAL : {pFirst, pSecond}) {
        pHAL->Release();
    }
}

TEST_F(ClientTrackingTest, AnotherThreadsSweepRunsOnTheMainLoopsThread) {
    IKRNHAL* pDead = MakeObject();
    ASSERT_EQ(Control(pDead, KRNHAL_CC_SET_PROCESS_ID, EndedProcessId()), S_OK);
    const DWORD dwLoopThread = GetCurrentThreadId();
    std::thread button([&] {
        EXPECT_TRUE(platform_tests::WaitUntil([&] { return m_module.MainLoopThreadId() == dwLoopThread; }));
        // The button thread asks; the loop releases the object on its own thread.
        m_module.CleanupDeadClients();
        // The stop ends the loop as the service control handler's thread ends it.
        m_module.HandlerEx(SERVICE_CONTROL_STOP, 0, nullptr, nullptr);
    });
    m_module.RunMessageLoop();
    button.join();
    DrainThreadMessages();
    EXPECT_EQ(m_module.ScannerCount(), 0u);
    pDead->Release();
}

} // namespace
