// Exclusive use with two objects on one device: the driver's wait, the calls served during it,
// the second open, and the scan-in-progress flag's owner.
#include "ScannerFixture.h"

#include <functional>
#include <memory>
#include <optional>

#include <unistd.h>

#include "hal/service/scanner/connection/OpenInProgress.h"
#include "interfaces/KRNHAL.h"
#include "interfaces/ScanLLD.h"
#include "platform/ole32/remote/call_context.h"

namespace halsvc_scanner_tests {
namespace {

constexpr DWORD kBusyWait = 5000;
// A wait far longer than any call of the test takes on the fast clock: a call that returns well
// before it did not wait for the device.
constexpr DWORD kLongWait = 600000;

// Runs an action from this thread's message queue, as a call of another client that arrives
// while the thread waits in the driver.
class PostedCall {
public:
    explicit PostedCall(std::function<void()> action) : m_action(std::move(action)) {
        s_pCurrent = this;
        m_hWnd = platform::CreateMessageWindow(&PostedCall::WindowProcedure);
        EXPECT_NE(m_hWnd, nullptr);
        EXPECT_TRUE(PostMessageW(m_hWnd, WM_APP, 0, 0));
    }
    ~PostedCall() {
        DestroyWindow(m_hWnd);
        s_pCurrent = nullptr;
    }
    PostedCall(const PostedCall&) = delete;
    PostedCall& operator=(const PostedCall&) = delete;

    bool Ran() const { return m_bRan; }

private:
    static LRESULT CALLBACK WindowProcedure(HWND, UINT uMsg, WPARAM, LPARAM) {
        if (uMsg == WM_APP && s_pCurrent != nullptr && !s_pCurrent->m_bRan) {
            s_pCurrent->m_bRan = true;
            s_pCurrent->m_action();
        }
        return 0;
    }

    static inline PostedCall* s_pCurrent = nullptr;
    std::function<void()> m_action;
    HWND m_hWnd = nullptr;
    bool m_bRan = false;
};

class LockTest : public ScannerTest {
protected:
    // The lock and semaphore waits these tests run out pass in milliseconds.
    LockTest() { clockSpeed = 1000; }

    // Two objects with open connections to the device, the first holding its lock.
    std::pair<IKRNHAL*, IKRNHAL*> OpenTwoFirstLocked() {
        IKRNHAL* pFirst = MakeObject();
        IKRNHAL* pSecond = MakeObject();
        EXPECT_EQ(Control(pFirst, KRNHAL_CC_OPEN).hr, S_OK);
        EXPECT_EQ(Control(pSecond, KRNHAL_CC_OPEN).hr, S_OK);
        EXPECT_EQ(Lock(pFirst), S_OK);
        return {pFirst, pSecond};
    }
    // A lock of a client in another process, which waits parked while the device is held. Its
    // time-out outlasts any test on the fast clock.
    std::shared_ptr<SentAnswer> ParkedLock(IKRNHAL* pHal) {
        platform::ComCaller caller;
        caller.processId = 4343;
        caller.userId = static_cast<std::uint32_t>(::getuid());
        return CallFromAnotherProcess(caller, [&] { return Lock(pHal, 0x7FFFFFFF); });
    }
};

TEST_F(LockTest, BusyLockAnswers170AfterItsWaitAndTheHolderKeepsTheDevice) {
    auto [pFirst, pSecond] = OpenTwoFirstLocked();
    EXPECT_EQ(Lock(pFirst, 0, 5151), S_OK);
    EXPECT_EQ(module.scanners.front()->GetOwnerProcessId(), 5151u);

    const ULONGLONG ullStart = GetTickCount64();
    EXPECT_EQ(Lock(pSecond, kBusyWait), KRNHAL_E_BUSY);
    EXPECT_GE(GetTickCount64() - ullStart, kBusyWait);
    // Before each open and each lock.
    EXPECT_EQ(module.iSweeps, 5);
    // An open with a flag is an open, without the sweep before it.
    EXPECT_EQ(Control(pSecond, 0x0100000E).hr, S_OK);
    EXPECT_EQ(module.iSweeps, 5);
    EXPECT_TRUE(Logged("LockScanner Exit. lpStatus = [0x00000000]"));

    EXPECT_EQ(Control(pFirst, KRNHAL_CC_INFO).hr, S_OK);
    EXPECT_EQ(Unlock(pFirst), S_OK);
    EXPECT_EQ(Unlock(pFirst), S_OK);
    EXPECT_EQ(Lock(pSecond), S_OK);

    LONG lStatus = 0;
    EXPECT_EQ(pSecond->LockScanner(0, &lStatus, 0), E_INVALIDARG);
    EXPECT_EQ(pSecond->LockScanner(1, nullptr, 0), E_INVALIDARG);
    EXPECT_EQ(pSecond->UnlockScanner(nullptr), E_INVALIDARG);
}

TEST_F(LockTest, CallsOfOtherClientsAreServedWhileALockWaits) {
    auto [pFirst, pSecond] = OpenTwoFirstLocked();

    HRESULT hrNestedLock = E_UNEXPECTED;
    HRESULT hrNestedClose = E_UNEXPECTED;
    HRESULT hrNestedOpen = E_UNEXPECTED;
    ULONGLONG ullNestedTicks = 0;
    HRESULT hrHolderUnlock = E_UNEXPECTED;
    PostedCall posted([&] {
        // The waiting object's own lock, close and open do not wait or touch its connection.
        const ULONGLONG ullStart = GetTickCount64();
        hrNestedLock = Lock(pSecond, kLongWait);
        ullNestedTicks = GetTickCount64() - ullStart;
        hrNestedClose = Control(pSecond, KRNHAL_CC_CLOSE).hr;
        hrNestedOpen = Control(pSecond, KRNHAL_CC_OPEN).hr;
        hrHolderUnlock = Unlock(pFirst);
    });
    const ULONGLONG ullStart = GetTickCount64();
    EXPECT_EQ(Lock(pSecond, kLongWait), S_OK);
    EXPECT_LT(GetTickCount64() - ullStart, kLongWait);
    EXPECT_TRUE(posted.Ran());
    EXPECT_EQ(hrNestedLock, KRNHAL_E_BUSY);
    EXPECT_LT(ullNestedTicks, kLongWait);
    EXPECT_EQ(hrNestedClose, KRNHAL_E_BUSY);
    EXPECT_EQ(hrNestedOpen, KRNHAL_E_BUSY);
    EXPECT_EQ(hrHolderUnlock, S_OK);

    EXPECT_EQ(Lock(pFirst), KRNHAL_E_BUSY);
    EXPECT_EQ(Control(pSecond, KRNHAL_CC_CLOSE).hr, S_OK);
    EXPECT_EQ(Lock(pFirst), S_OK);
}

TEST_F(LockTest, OpensAndLocksThatComeDuringAnotherOpenAnswer170AtOnce) {
    IKRNHAL* pFirst = MakeObject();
    IKRNHAL* pSecond = MakeObject();
    EXPECT_EQ(Control(pFirst, KRNHAL_CC_OPEN).hr, S_OK);
    {
        // As when the calls run inside the device waits of a driver open on this thread.
        COpenInProgress open;
        const ULONGLONG ullStart = GetTickCount64();
        EXPECT_EQ(Control(pSecond, KRNHAL_CC_OPEN).hr, KRNHAL_E_BUSY);
        EXPECT_EQ(Lock(pFirst, kLongWait), KRNHAL_E_BUSY);
        EXPECT_LT(GetTickCount64() - ullStart, kLongWait);
        // Nothing of the first object's connection was let go, and calls that do not wait for
        // the device are served.
        EXPECT_TRUE(module.scanners.front()->IsOpen());
        EXPECT_EQ(Control(pFirst, KRNHAL_CC_INFO).hr, S_OK);
    }
    EXPECT_FALSE(COpenInProgress::OnThisThread());
    EXPECT_EQ(Control(pSecond, KRNHAL_CC_OPEN).hr, S_OK);
    EXPECT_EQ(Lock(pFirst), S_OK);
    // A lock held already is confirmed without a wait, open or not.
    {
        COpenInProgress open;
        EXPECT_EQ(Lock(pFirst), S_OK);
    }
    EXPECT_EQ(Lock(pSecond, kBusyWait), KRNHAL_E_BUSY);
}

TEST_F(LockTest, ASweepDuringALockWaitEndsTheObjectOnlyAfterTheCall) {
    auto [pFirst, pSecond] = OpenTwoFirstLocked();
    auto* pSecondObject = static_cast<CKRNHALScannerObject*>(pSecond);
    PostedCall posted([&] { pSecondObject->ReleaseScanner(); });
    EXPECT_EQ(Lock(pSecond, 1000), KRNHAL_E_BUSY);
    EXPECT_TRUE(posted.Ran());
    EXPECT_EQ(module.scanners.size(), 1u);
    // The released object closed its connection when the call let go of it.
    EXPECT_TRUE(Logged("Attempting to close the scanner: "));
    EXPECT_EQ(Lock(pSecond), E_UNEXPECTED);
    EXPECT_EQ(Control(pSecond, KRNHAL_CC_INFO).hr, E_UNEXPECTED);
    EXPECT_EQ(pSecond->Read(nullptr, nullptr, kBoundaryJobEnd), E_UNEXPECTED);
    EXPECT_EQ(Control(pFirst, KRNHAL_CC_INFO).hr, S_OK);
}

// The object's close ends the connection its waiting lock was for: the lock answers as one sent
// to the closed object does, a refusal that is no "in use". Its open again keeps the lock waiting,
// to be granted on the new connection once the device is free.
TEST_F(LockTest, AWaitingLockAnswersAsALockOfItsObjectAfterItsCloseOrOpen) {
    {
        SCOPED_TRACE("close");
        auto [pFirst, pSecond] = OpenTwoFirstLocked();
        const std::shared_ptr<SentAnswer> sent = ParkedLock(pSecond);
        ASSERT_FALSE(sent->hr.has_value()) << "the lock did not wait";
        EXPECT_EQ(Control(pSecond, KRNHAL_CC_CLOSE).hr, S_OK);
        ASSERT_TRUE(sent->hr.has_value());
        EXPECT_EQ(*sent->hr, E_FAIL);
        EXPECT_EQ(Lock(pSecond), E_FAIL) << "a lock of the closed object";
        EXPECT_EQ(Unlock(pFirst), S_OK);
    }
    {
        SCOPED_TRACE("open again");
        auto [pFirst, pSecond] = OpenTwoFirstLocked();
        const std::shared_ptr<SentAnswer> sent = ParkedLock(pSecond);
        ASSERT_FALSE(sent->hr.has_value()) << "the lock did not wait";
        EXPECT_EQ(Control(pSecond, KRNHAL_CC_OPEN).hr, S_OK);
        module.parked.ServeWaiting();
        EXPECT_FALSE(sent->hr.has_value()) << "the device is still the first object's";
        EXPECT_EQ(Unlock(pFirst), S_OK);
        module.parked.ServeWaiting();
        ASSERT_TRUE(sent->hr.has_value());
        EXPECT_EQ(*sent->hr, S_OK);
        CKRNHALScanner* pSecondScanner = module.scanners.back();
        EXPECT_TRUE(pSecondScanner->IsLocked());
        EXPECT_EQ(pSecondScanner->GetOwnerProcessId(), 4343u);
        EXPECT_EQ(Lock(pFirst), KRNHAL_E_BUSY) << "the lock is held on the new connection";
    }
}

// An object that goes (its client ended, the sweep released it) takes every request it has
// parked along, not only its lock: none is served later on an object that is gone.
TEST_F(LockTest, AReleasedObjectTakesItsParkedOpenAndReadAlong) {
    const struct {
        const char* name;
        std::function<HRESULT(IKRNHAL*)> call;
    } cases[] = {
        {"open", [this](IKRNHAL* pHal) { return Control(pHal, KRNHAL_CC_OPEN).hr; }},
        {"Read",
         [](IKRNHAL* pHal) {
             CComBSTR raster(u"r");
             CComBSTR meta(u"None");
             return pHal->Read(raster, meta, 1);
         }},
    };
    platform::ComCaller caller;
    caller.processId = 4343;
    caller.userId = static_cast<std::uint32_t>(::getuid());
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        IKRNHAL* pHal = MakeObject();
        std::shared_ptr<SentAnswer> sent;
        {
            // It comes while another object's open runs further up the thread, and waits for it.
            COpenInProgress open;
            sent = CallFromAnotherProcess(caller, [&] { return test.call(pHal); });
        }
        ASSERT_FALSE(sent->hr.has_value()) << "the request did not wait";
        static_cast<CKRNHALScannerObject*>(pHal)->ReleaseScanner();
        EXPECT_EQ(sent->hr, std::optional<HRESULT>(E_ABORT));
        EXPECT_EQ(module.parked.Count(), 0u);
        module.parked.ServeWaiting();
        EXPECT_EQ(sent->hr, std::optional<HRESULT>(E_ABORT));
    }
    EXPECT_FALSE(Logged("Attempting to connect to scanner: "));
}

TEST_F(LockTest, ASecondOpenLetsGoOfTheEarlierConnection) {
    IKRNHAL* pFirst = MakeObject();
    IKRNHAL* pSecond = MakeObject();
    ASSERT_EQ(Control(pFirst, KRNHAL_CC_OPEN).hr, S_OK);
    ASSERT_EQ(Lock(pFirst), S_OK);
    ASSERT_EQ(Control(pFirst, KRNHAL_CC_OPEN).hr, S_OK);
    EXPECT_FALSE(module.scanners.front()->IsLocked());
    ASSERT_EQ(Control(pSecond, KRNHAL_CC_OPEN).hr, S_OK);
    EXPECT_EQ(Lock(pSecond), S_OK);
    EXPECT_EQ(Control(pFirst, KRNHAL_CC_INFO).hr, S_OK);
}

TEST_F(LockTest, TheScanFlagGoesDownWithTheObjectThatRaisedIt) {
    ScannerPtr reader = MakeScanner();
    ScannerPtr other = MakeScanner();
    ASSERT_EQ(Control(*reader, KRNHAL_CC_OPEN).hr, S_OK);
    LONG lStatus = 0;
    ASSERT_EQ(reader->raw_LockScanner(4242, &lStatus, 0), S_OK);
    // What a Read of the reader does.
    module.scan.Set(reader.get(), reader->GetOwnerProcessId());

    EXPECT_EQ(Control(*other, KRNHAL_CC_OPEN).hr, KRNHAL_E_BUSY);
    Variant samePid(VT_UI4, 4242);
    EXPECT_EQ(Control(*other, KRNHAL_CC_SET_PROCESS_ID, nullptr, &samePid.v).hr, S_OK);
    EXPECT_EQ(other->raw_UnlockScanner(&lStatus), S_OK);
    EXPECT_EQ(Control(*other, KRNHAL_CC_CLOSE).hr, S_OK);
    EXPECT_TRUE(module.scan.IsSet());

    // The reader's owner changes after the scan began; its unlock still ends the scan.
    Variant newPid(VT_UI4, 777);
    EXPECT_EQ(Control(*reader, KRNHAL_CC_SET_PROCESS_ID, nullptr, &newPid.v).hr, S_OK);
    EXPECT_EQ(reader->raw_UnlockScanner(&lStatus), S_OK);
    EXPECT_FALSE(module.scan.IsSet());
    EXPECT_EQ(module.scan.OwnerProcessId(), 4242u);
    EXPECT_EQ(Control(*other, KRNHAL_CC_OPEN).hr, S_OK);

    // An object that ends while its scan is in progress ends the scan too.
    ASSERT_EQ(other->raw_LockScanner(1, &lStatus, 0), S_OK);
    module.scan.Set(other.get(), 1);
    other.reset();
    EXPECT_FALSE(module.scan.IsSet());
    EXPECT_EQ(Control(*reader, KRNHAL_CC_OPEN).hr, S_OK);
    EXPECT_EQ(reader->raw_LockScanner(1, &lStatus, 0), S_OK);
}

TEST_F(LockTest, TheCallersProcessIsTheOneItsConnectionReports) {
    IKRNHAL* pHal = MakeObject();
    ASSERT_EQ(Control(pHal, KRNHAL_CC_OPEN).hr, S_OK);
    CKRNHALScanner* pScanner = module.scanners.front();
    platform::ComCaller caller;
    caller.processId = 4321;
    caller.userId = static_cast<std::uint32_t>(::getuid());
    platform::ComCallScope scope(caller, 1);
    Variant claimed(VT_UI4, 1234);
    EXPECT_EQ(Control(pHal, KRNHAL_CC_SET_PROCESS_ID, nullptr, &claimed.v).hr, S_OK);
    EXPECT_EQ(pScanner->GetOwnerProcessId(), 4321u);
    EXPECT_EQ(Control(pHal, KRNHAL_CC_DISABLE_BUTTON_THREAD, nullptr, &claimed.v).hr, S_OK);
    ASSERT_EQ(module.clients.size(), 1u);
    EXPECT_EQ(module.clients.front().second, 4321u);
    EXPECT_EQ(Lock(pHal, 0, 1234), S_OK);
    EXPECT_EQ(pScanner->GetOwnerProcessId(), 4321u);
}

TEST_F(LockTest, WithoutTheDriverTheObjectExistsAndRefuses) {
    module.identity.strLLDName = u"missing.dll";
    IKRNHAL* pHal = MakeObject();
    ASSERT_NE(pHal, nullptr);
    EXPECT_TRUE(Logged("Failed to Load LLD Name: missing.dll, GetLastError=0x"));
    EXPECT_EQ(Lock(pHal), E_FAIL);
    EXPECT_EQ(Unlock(pHal), E_FAIL);
    EXPECT_EQ(Control(pHal, KRNHAL_CC_OPEN).hr, E_FAIL);
    EXPECT_EQ(Control(pHal, KRNHAL_CC_INFO).hr, E_FAIL);
    EXPECT_EQ(Control(pHal, KRNHAL_CC_CLOSE).hr, S_OK);
    EXPECT_EQ(Control(pHal, 36).hr, S_OK);
}

} // namespace
} // namespace halsvc_scanner_tests
