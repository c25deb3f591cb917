// The parked requests on their own: scanner objects of the test's that share one device, a clock
// of the test's, and answers that say when and with what they were sent.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hal/service/scanner/connection/OpenInProgress.h"
#include "hal/service/scanner/connection/ParkedRequests.h"
#include "interfaces/KRNHAL.h"
#include "platform/ole32/remote/call_context.h"
#include "platform/ole32/remote/deferred_answer.h"
#include "platform/ole32/remote/marshal_buffer.h"
#include "platform/text/format.h"

namespace halsvc_scanner_tests {
namespace {

// What happened, in order: "lock A", "open A", "read A", and "A=<answer>" when A's answer is sent.
using Events = std::vector<std::string>;

// Puts one space between events and none at the ends: "lock A" and "A=ok" become "lock A A=ok". No
// events give an empty text, which is what a step expects when nothing may be served.
std::string Joined(const Events& events) {
    std::string text;
    for (const std::string& event : events) {
        text += (text.empty() ? "" : " ") + event;
    }
    return text;
}

// The codes the serving rules use get short words. Others appear as eight hex digits, so
// CO_E_SERVER_STOPPING reads 80080008 in the last test.
std::string AnswerText(HRESULT hr) {
    switch (hr) {
    case S_OK:
        return "ok";
    case KRNHAL_E_BUSY:
        return "busy";
    case E_ABORT:
        return "abort";
    default:
        return platform::FormatNarrow("%08X", static_cast<unsigned>(hr));
    }
}

// The device the test's objects share: who holds its lock.
struct Device {
    // The name of the object that holds the lock, or 0 when the scanner is free. Tests write it
    // directly to occupy or free the scanner between serves.
    char holder = 0;
};

// Stands in for the scanner object and logs each attempt before deciding it, so a refused lock
// shows up as "lock A" with no answer after it. That makes the number and order of tries visible
// to the tests.
class TestScanner final : public IParkedScanner {
public:
    TestScanner(char name, Device& device, Events& events)
        : m_name(name), m_device(device), m_events(events) {}
    // The count starts at 0 and reaching 0 deletes nothing, since the fixture owns the object. A
    // count back at 0 shows that the parked requests gave up the references they took.
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override { return --m_references; }
    // Answers at once and ignores the time-out, because waiting and retrying are the job of
    // CParkedRequests. The object that already holds the lock gets it again. Nothing in this class
    // frees the device; the tests do that.
    HRESULT LockNow(DWORD) override {
        m_events.push_back(std::string("lock ") + m_name);
        if (m_device.holder != 0 && m_device.holder != m_name) {
            return KRNHAL_E_BUSY;
        }
        m_device.holder = m_name;
        return S_OK;
    }
    HRESULT OpenNow() override {
        m_events.push_back(std::string("open ") + m_name);
        return S_OK;
    }
    // The user id is added only when a caller is in force on the thread at that moment, as in
    // "read A as 777". Without one the event is plain "read A".
    HRESULT ReadNow(BSTR, BSTR, LONG) override {
        platform::ComCaller caller;
        m_events.push_back(std::string("read ") + m_name +
                           (platform::GetComCaller(&caller) ? " as " + std::to_string(caller.userId) : ""));
        return S_OK;
    }
    ULONG References() const { return m_references; }

private:
    char m_name;
    // References to fixture members, which are declared before the scanners and so outlive them.
    Device& m_device;
    Events& m_events;
    ULONG m_references = 0;
};

// The members are public because the step functions of the serving test reach them through a
// ParkedRequestsTest reference.
class ParkedRequestsTest : public ::testing::Test {
public:
    // The clock reads the now member at each call, so a test moves time by adding to it and no
    // test has to sleep.
    ParkedRequestsTest() : parked([this] { return now; }) {
        for (char name : {'A', 'B', 'C'}) {
            scanners.emplace(name, std::make_unique<TestScanner>(name, device, events));
        }
    }
    ~ParkedRequestsTest() override {
        for (int end : ends) {
            ::close(end);
        }
    }

    // A parked request of the object whose answer is logged when it is sent. gone: its client's
    // connection has closed already.
    void Park(char name, std::variant<ParkedLock, ParkedOpen, ParkedRead> what, bool gone = false,
              ParkedCaller caller = {}) {
        int connection = -1;
        // Closing the far end of a socket pair makes the near end look like the connection of a
        // client that has gone. The near end must stay open while the request is parked, so the
        // fixture closes it at the end.
        if (gone) {
            int pair[2] = {-1, -1};
            ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
            ::close(pair[1]);
            connection = pair[0];
            ends.push_back(connection);
        }
        // The function passed here sends nothing and reports success. What the tests see comes
        // from the writer set next, which logs the answer's code under the object's name.
        auto answer =
            std::make_shared<platform::DeferredAnswer>(1, connection, [](const auto&) { return true; });
        answer->SetWriter([this, name](HRESULT hr, platform::MarshalWriter&) {
            events.push_back(std::string(1, name) + "=" + AnswerText(hr));
            return true;
        });
        parked.Park(
            ParkedRequest{ParkedScannerRef(scanners.at(name).get()), answer, caller, std::move(what)});
    }
    void Lock(char name, DWORD dwTimeout, bool gone = false) {
        Park(name, ParkedLock{4242, dwTimeout}, gone);
    }
    void Open(char name) { Park(name, ParkedOpen{}); }
    void Read(char name, ParkedCaller caller = {}) {
        // The buffer names and the level are fillers: TestScanner ignores them, and these tests
        // look at the order and the caller of a Read.
        Park(name, ParkedRead{CComBSTR(u"r"), CComBSTR(u"None"), 3}, false, caller);
    }
    // The serve as a message wait inside a driver's open dispatches it.
    void ServeDuringAnOpen() {
        // While this object lives, an open counts as running, so the serve may try locks but has
        // to leave opens and Reads parked.
        COpenInProgress open;
        parked.ServeWaiting();
    }
    std::string Served() {
        parked.ServeWaiting();
        return Taken();
    }
    // Clears the events as it returns them, so each expectation covers just what happened since
    // the last one.
    std::string Taken() {
        const std::string text = Joined(events);
        events.clear();
        return text;
    }

    ULONGLONG now = 1000;
    Device device;
    Events events;
    std::map<char, std::unique_ptr<TestScanner>> scanners;
    std::vector<int> ends;
    // Declared last and so destroyed first, while the scanners, events and clock value that it may
    // still use exist.
    CParkedRequests parked;
};

// The serving order, step by step: what each serve did and answered, served at the top of the
// main loop or from a message wait inside a driver's open further up the thread.
TEST_F(ParkedRequestsTest, ServesInTheOrderOfItsRules) {
    using Act = std::function<void(ParkedRequestsTest&)>;
    // The act changes the scene, then one serve runs. The served text also covers answers the act
    // itself caused, and an empty text means that nothing happened.
    struct Step {
        Act act;
        bool bDuringAnOpen;
        const char* served;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Act nothing = [](ParkedRequestsTest&) {};
    const std::vector<Case> cases = {
        {"locks in the order they came, each when the scanner is free",
         {{[](ParkedRequestsTest& t) {
               // C holds the scanner, so A is tried and refused, and B is not tried behind it.
               // Once the scanner is free, a single serve gives it to A and goes on to B, which A
               // now blocks. B gets it when the scanner is freed again.
               t.device.holder = 'C';
               t.Lock('A', 5000);
               t.Lock('B', 5000);
           },
           false, "lock A"},
          {[](ParkedRequestsTest& t) { t.device.holder = 0; }, false, "lock A A=ok lock B"},
          {[](ParkedRequestsTest& t) { t.device.holder = 0; }, false, "lock B B=ok"}}},
        {"a lock that can have the scanner before the opens that came first",
         {{[](ParkedRequestsTest& t) {
               // The lock came last but goes first because it can be had. The opens then follow in
               // the order they came; the fake's open does not look at the holder.
               t.Open('A');
               t.Open('B');
               t.Lock('C', 5000);
           },
           false, "lock C C=ok open A A=ok open B B=ok"}}},
        {"opens and Reads wait while an open runs further up, then go in order, the Reads last",
         {{[](ParkedRequestsTest& t) {
               // The Read was parked first, yet it is served after both opens. During the running
               // open none of the three moves.
               t.Read('A');
               t.Open('B');
               t.Open('C');
           },
           true, ""},
          {nothing, false, "open B B=ok open C C=ok read A A=ok"}}},
        {"a lock's time-out gives 170; none behind the first waiting lock asks before it",
         {{[](ParkedRequestsTest& t) {
               // After 100 ms B's time is up: it gets one last try behind A, is answered busy, and
               // A is tried once more. Another 4900 ms complete A's 5000, so A also gets a last
               // try before its busy answer.
               t.device.holder = 'C';
               t.Lock('A', 5000);
               t.Lock('B', 100);
           },
           false, "lock A"},
          {[](ParkedRequestsTest& t) { t.now += 100; }, false, "lock A lock B B=busy lock A"},
          {[](ParkedRequestsTest& t) { t.now += 4900; }, false, "lock A A=busy"}}},
        {"a request whose client has gone is answered without being served",
         {{[](ParkedRequestsTest& t) {
               // The scanner is free and A's lock would succeed, but there is no "lock A" event:
               // the closed connection is noticed before the attempt.
               t.Lock('A', 5000, true);
               t.Open('B');
           },
           false, "A=abort open B B=ok"}}},
        {"a withdrawn lock is answered at once; the object's opens and Reads keep their turn",
         {{[](ParkedRequestsTest& t) {
               // Withdrawing answers A's lock with the given code and without another try. The
               // open and the Read of the same object stay parked, held back by the running open
               // until the last step.
               t.device.holder = 'C';
               t.Lock('A', 5000);
               t.Open('A');
               t.Read('A');
           },
           true, "lock A"},
          {[](ParkedRequestsTest& t) { t.parked.WithdrawLocks(t.scanners.at('A').get(), KRNHAL_E_BUSY); },
           true, "A=busy"},
          {nothing, false, "open A A=ok read A A=ok"}}},
        {"an object whose client has gone takes all its requests along",
         {{[](ParkedRequestsTest& t) {
               // One answer for each of A's two requests, neither of them served. B's open is
               // untouched and goes at the next serve outside an open.
               t.Open('A');
               t.Read('A');
               t.Open('B');
               t.parked.WithdrawAll(t.scanners.at('A').get(), E_ABORT);
           },
           true, "A=abort A=abort"},
          {nothing, false, "open B B=ok"}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The holder is reset for each case but the clock is not. That does no harm, since a
        // time-out counts from the moment its lock is parked.
        device.holder = 0;
        int iStep = 0;
        for (const Step& step : test.steps) {
            SCOPED_TRACE(++iStep);
            step.act(*this);
            if (step.bDuringAnOpen) {
                ServeDuringAnOpen();
            } else {
                parked.ServeWaiting();
            }
            EXPECT_EQ(Taken(), step.served);
        }
        // Answers whatever a case left waiting, so that the references can be checked. The next
        // case parks in the same object, so Close must leave it usable.
        parked.Close(E_ABORT);
        Taken();
        for (const auto& [name, scanner] : scanners) {
            EXPECT_EQ(scanner->References(), 0u) << name;
        }
    }
}

TEST_F(ParkedRequestsTest, TheNextDueTimeIsTheNearestLockTimeOutOrItsNextTry) {
    EXPECT_EQ(parked.MillisecondsToNextDue(), INFINITE);
    Open('A');
    EXPECT_EQ(parked.MillisecondsToNextDue(), INFINITE) << "an open waits for no time";
    device.holder = 'C';
    // Parked at 1000 with 300 ms to wait, so this lock runs out at 1300.
    Lock('B', 300);
    EXPECT_EQ(parked.MillisecondsToNextDue(), 0u) << "a new lock is tried at once";
    // Served as during an open, so that A's open stays parked and only the lock is tried.
    ServeDuringAnOpen();
    EXPECT_EQ(Taken(), "lock B");
    EXPECT_EQ(parked.MillisecondsToNextDue(), CParkedRequests::kLockRetryMs);
    // At 1280 the next try is overdue and the wait is 0, not a negative difference. After that try
    // 20 ms remain until 1300, less than the retry interval, so the time-out sets the wait.
    now += 280;
    EXPECT_EQ(parked.MillisecondsToNextDue(), 0u);
    ServeDuringAnOpen();
    EXPECT_EQ(Taken(), "lock B");
    EXPECT_EQ(parked.MillisecondsToNextDue(), 20u) << "the time-out comes before the next try";
    // At 1300 the lock gets its last try and then busy. This serve runs outside an open, so A's
    // open is finally served too, and nothing with a time is left.
    now += 20;
    EXPECT_EQ(Served(), "lock B B=busy open A A=ok");
    EXPECT_EQ(parked.MillisecondsToNextDue(), INFINITE);
}

TEST_F(ParkedRequestsTest, AWakeSetsTheEventOnlyWhileSomethingWaits) {
    HANDLE hWake = parked.WakeEvent();
    ASSERT_NE(hWake, nullptr);
    parked.Wake();
    // A wait of 0 ms only polls the event. With nothing parked, Wake must leave it unset, or a
    // loop waiting on it would turn without work.
    EXPECT_EQ(WaitForSingleObject(hWake, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    Open('A');
    parked.Wake();
    EXPECT_EQ(WaitForSingleObject(hWake, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(Served(), "open A A=ok");
    EXPECT_EQ(WaitForSingleObject(hWake, 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

// A parked Read acts as its caller, not as the service: the buffers it opens are the caller's.
TEST_F(ParkedRequestsTest, ARequestIsServedAsTheCallerThatParkedIt) {
    {
        // This scope has ended by the time the request is served, so the identity has to be taken
        // at parking, by ParkedCaller::Current.
        const platform::ComCallScope scope(platform::ComCaller{4343, 777}, 5);
        Read('A', ParkedCaller::Current());
    }
    // Parked with an empty caller and served right after A, so a leftover identity from A's Read
    // would show as "read B as 777".
    Read('B');
    EXPECT_EQ(Served(), "read A as 777 A=ok read B B=ok");
    platform::ComCaller caller;
    EXPECT_FALSE(platform::GetComCaller(&caller)) << "the caller's identity outlived its request";
}

TEST_F(ParkedRequestsTest, TheEndOfTheMainLoopAnswersWhatStillWaits) {
    device.holder = 'C';
    Lock('A', 5000);
    Read('B');
    // Neither "lock A" nor "read B" appears in the events: Close tries nothing and answers each
    // request with the given code, in the order they were parked.
    parked.Close(CO_E_SERVER_STOPPING);
    EXPECT_EQ(Taken(), "A=80080008 B=80080008");
    EXPECT_EQ(parked.Count(), 0u);
    // Dropping a request must also give back its reference to the scanner object, or the object
    // would be kept alive after the loop has ended.
    EXPECT_EQ(scanners.at('A')->References(), 0u);
}

} // namespace
} // namespace halsvc_scanner_tests
