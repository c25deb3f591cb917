// Thread message queues and message-only windows: targets, order, filters, the quit message, window
// procedures on the owner thread, destroyed windows, and the queue's bound.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/core/handle_table.h"
#include "platform/kernel32/clock.h"
#include "platform/kernel32/process/threads.h"
#include "platform/kernel32/sync/events.h"
#include "platform/kernel32/sync/waits.h"
#include "platform/user32/messages.h"
#include "testing/platform/BlockedThread.h"
#include "testing/platform/TestThread.h"

namespace {

using platform_tests::TestThread;

// Exercises queues, windows and waits from the test thread, with helper threads acting as posters,
// owners and strangers. The window procedure records each call in a shared list, which the fixture
// clears, and the tests compare that list with what was posted. Events and joins order the
// threads, and results cross over as thread exit codes or captured variables. The second fixture
// adds an event as the awaited handle.
struct Delivery {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD threadId;
};

// What the window procedure saw, for the thread that runs the test.
std::vector<Delivery>& Deliveries() {
    // Has no lock: the windows whose messages are dispatched belong to the test thread, so their
    // procedure runs there.
    static std::vector<Delivery> deliveries;
    return deliveries;
}

// A window procedure has no context parameter, so the event to signal is passed through this
// global. Null means that nothing is signalled.
HANDLE g_setOnLastMessage = nullptr;
constexpr UINT kLastMessage = WM_APP + 9;

LRESULT CALLBACK RecordingProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Deliveries().push_back(Delivery{hwnd, message, wParam, lParam, GetCurrentThreadId()});
    if (message == kLastMessage && g_setOnLastMessage != nullptr) {
        SetEvent(g_setOnLastMessage);
    }
    // Doubling shows that the procedure's result comes back through DispatchMessageW: 21 gives 42.
    return static_cast<LRESULT>(wParam * 2);
}

// The test thread keeps its queue from test to test; each test starts and ends with it empty.
class MessageQueue : public testing::Test {
protected:
    void SetUp() override {
        // The first peek also creates the thread's queue, so a test can post to its own thread at
        // once.
        Drain();
        Deliveries().clear();
    }
    void TearDown() override { Drain(); }

    static void Drain() {
        MSG msg;
        // With removal, this takes a pending WM_QUIT as well, so none is left for the next test.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    static MSG Next() {
        MSG msg{};
        // On an empty queue this records a failure and returns a zeroed message.
        EXPECT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
        return msg;
    }
};

TEST_F(MessageQueue, PostingNeedsATargetThatHasAQueue) {
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    MSG received{};
    TestThread target([&] {
        // Waiting for an event is not a message call, so the target still has no queue while it
        // blocks here.
        WaitForSingleObject(go, 60000);
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE); // the queue exists from here on
        SetEvent(ready);
        return static_cast<DWORD>(GetMessageW(&received, nullptr, 0, 0));
    });

    SetLastError(0);
    // Fails whether or not the target is running yet, because it has no queue in either case.
    EXPECT_FALSE(PostThreadMessageW(target.Id(), WM_USER, 1, 2));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);

    SetEvent(go);
    // Posting has to wait until the target has peeked, or it would fail for lack of a queue.
    ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(PostThreadMessageW(target.Id(), WM_USER + 1, 3, 4));
    // The target writes the received message, so it is read only after the join.
    EXPECT_EQ(target.Join(), static_cast<DWORD>(TRUE));
    EXPECT_EQ(received.hwnd, nullptr);
    EXPECT_EQ(received.message, WM_USER + 1);
    EXPECT_EQ(received.wParam, 3u);
    EXPECT_EQ(received.lParam, 4);

    SetLastError(0);
    EXPECT_FALSE(PostThreadMessageW(target.Id(), WM_USER, 0, 0)); // the queue ended with its thread
    EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
    CloseHandle(go);
    CloseHandle(ready);
}

TEST_F(MessageQueue, PeekTakesMessagesInOrderAndOnlyWithRemove) {
    const DWORD self = GetCurrentThreadId();
    ASSERT_TRUE(PostThreadMessageW(self, WM_USER, 1, 0));
    ASSERT_TRUE(PostThreadMessageW(self, WM_USER, 2, 0));
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.wParam, 1u);
    // A peek without removal leaves the message in place, so the second one sees number 1 again.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_EQ(Next().wParam, 1u);
    EXPECT_EQ(Next().wParam, 2u);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueue, FiltersSelectByWindowAndRange) {
    HWND window = platform::CreateMessageWindow(RecordingProcedure);
    ASSERT_NE(window, nullptr);
    PostThreadMessageW(GetCurrentThreadId(), WM_USER, 1, 0);
    PostMessageW(window, WM_APP, 2, 0);
    PostMessageW(window, WM_USER + 5, 3, 0);

    const HWND threadOnly = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));
    struct Case {
        const char* what;
        HWND hwnd;
        UINT first;
        UINT last;
        WPARAM expected;
    };
    // The expected number is the wParam of the first match in posting order. WM_APP is 0x8000 and
    // lies outside WM_USER + 1 to WM_USER + 9, so the range passes over message 2 and finds
    // message 3.
    const Case cases[] = {
        {"any", nullptr, 0, 0, 1},
        {"the window's", window, 0, 0, 2},
        {"thread messages only", threadOnly, 0, 0, 1},
        {"a range", nullptr, WM_USER + 1, WM_USER + 9, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MSG msg{};
        // Nothing is removed, so each case looks at the same three messages.
        ASSERT_TRUE(PeekMessageW(&msg, c.hwnd, c.first, c.last, PM_NOREMOVE));
        EXPECT_EQ(msg.wParam, c.expected);
    }
    MSG msg{};
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_APP + 1, WM_APP + 2, PM_NOREMOVE));
    EXPECT_TRUE(DestroyWindow(window));
    // The window's messages are still queued; the call fails because the filter names a window
    // that is gone.
    EXPECT_FALSE(PeekMessageW(&msg, window, 0, 0, PM_NOREMOVE)); // no such window any more
    EXPECT_EQ(GetMessageW(&msg, window, 0, 0), -1);
}

TEST_F(MessageQueue, QuitComesAfterThePostedMessagesAndEndsGetMessage) {
    PostQuitMessage(7);
    // Posted after the quit request, yet it must come out first.
    PostThreadMessageW(GetCurrentThreadId(), WM_USER, 1, 0);
    MSG msg{};
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, WM_USER);
    // The only WM_USER message has been taken, so the quit shows through a filter that excludes
    // it. It is not removed here, which leaves it for the GetMessageW call below.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE)); // whatever the filter
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)); // taken once
}

TEST_F(MessageQueue, MessagesForAWindowRunItsProcedureOnTheOwnerThread) {
    HWND window = platform::CreateMessageWindow(RecordingProcedure);
    ASSERT_NE(window, nullptr);
    // The poster does not own the window, so the message has to travel to this thread's queue.
    TestThread poster([&] { return static_cast<DWORD>(PostMessageW(window, WM_APP + 1, 21, -5)); });
    ASSERT_EQ(poster.Join(), static_cast<DWORD>(TRUE));

    MSG msg{};
    ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.hwnd, window);
    TranslateMessage(&msg);
    EXPECT_EQ(DispatchMessageW(&msg), 42);
    ASSERT_EQ(Deliveries().size(), 1u);
    EXPECT_EQ(Deliveries()[0].hwnd, window);
    EXPECT_EQ(Deliveries()[0].message, WM_APP + 1);
    EXPECT_EQ(Deliveries()[0].lParam, -5);
    EXPECT_EQ(Deliveries()[0].threadId, GetCurrentThreadId());

    // Not on another thread, and not for a thread message.
    TestThread stranger([&] { return static_cast<DWORD>(DispatchMessageW(&msg)); });
    // The window still exists, so the 0 comes from the owner check and not from a failed lookup.
    EXPECT_EQ(stranger.Join(), 0u);
    const MSG threadMessage{nullptr, WM_USER, 1, 0, 0, {}};
    EXPECT_EQ(DispatchMessageW(&threadMessage), 0);
    // Still one record: neither of the last two dispatches reached the procedure.
    EXPECT_EQ(Deliveries().size(), 1u);
    DestroyWindow(window);
}

TEST_F(MessageQueue, DestroyedWindowsTakeNoMoreMessages) {
    HWND window = platform::CreateMessageWindow(RecordingProcedure);
    // The last error belongs to the thread that made the call, so the stranger hands it back as
    // its exit code.
    TestThread stranger([&] { return static_cast<DWORD>(DestroyWindow(window) ? 0 : GetLastError()); });
    EXPECT_EQ(stranger.Join(), ERROR_ACCESS_DENIED); // only the owner destroys it

    PostMessageW(window, WM_USER, 1, 0);
    ASSERT_TRUE(DestroyWindow(window));
    SetLastError(0);
    EXPECT_FALSE(PostMessageW(window, WM_USER, 2, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(DestroyWindow(window));

    MSG queued = Next(); // posted before the window went: nobody to dispatch it to
    // Destroying a window leaves its queued messages in place; dispatch then finds no window and
    // answers 0.
    EXPECT_EQ(DispatchMessageW(&queued), 0);
    EXPECT_TRUE(Deliveries().empty());
}

TEST_F(MessageQueue, WindowsEndWithTheirThread) {
    HWND window = nullptr;
    TestThread owner([&] {
        window = platform::CreateMessageWindow(RecordingProcedure);
        return DWORD{0};
    });
    ASSERT_EQ(owner.Join(), 0u);
    ASSERT_NE(window, nullptr);
    SetLastError(0);
    // The window may be missing from the table or its owner may have no queue; PostMessageW
    // reports both with the same error.
    EXPECT_FALSE(PostMessageW(window, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(MessageQueue, HoldsAtMostTenThousandMessages) {
    const DWORD self = GetCurrentThreadId();
    // Nothing reads the queue meanwhile, so all ten thousand messages stay in it and the next post
    // meets the limit.
    for (int i = 0; i < 10000; ++i) {
        ASSERT_TRUE(PostThreadMessageW(self, WM_USER, static_cast<WPARAM>(i), 0));
    }
    SetLastError(0);
    EXPECT_FALSE(PostThreadMessageW(self, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA);
    // Taking one message makes room for the next post.
    Next();
    EXPECT_TRUE(PostThreadMessageW(self, WM_USER, 0, 0));
}

class MsgWait : public MessageQueue {
protected:
    void SetUp() override {
        MessageQueue::SetUp();
        // Manual reset: once set, the event stays signalled through any number of waits.
        m_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    void TearDown() override {
        CloseHandle(m_event);
        MessageQueue::TearDown();
    }
    DWORD Wait(DWORD timeoutMs) {
        return MsgWaitForMultipleObjects(1, &m_event, FALSE, timeoutMs, QS_ALLINPUT);
    }

    HANDLE m_event = nullptr;
};

TEST_F(MsgWait, AnswersTheHandleOrTimesOut) {
    EXPECT_EQ(Wait(20), WAIT_TIMEOUT);
    SetEvent(m_event);
    EXPECT_EQ(Wait(20), WAIT_OBJECT_0);
    SetLastError(0);
    // The event is still set, so the failure comes from asking to wait for all handles, not from
    // the handle.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &m_event, TRUE, 0, QS_ALLINPUT), WAIT_FAILED);
}

TEST_F(MsgWait, WakesOnInputPostedWhileItWaits) {
    const DWORD self = GetCurrentThreadId();
    const pid_t waiting = platform_tests::CurrentThreadId();
    // Posted once this thread is blocked in its wait.
    TestThread poster([&] {
        const bool blocked = platform_tests::WaitUntilBlocked(waiting);
        // Posts even when the thread was never seen blocked, so the wait below ends either way.
        // The exit code is 1 only if the post succeeded during a blocked wait.
        return static_cast<DWORD>(PostThreadMessageW(self, WM_USER, 0, 0) && blocked);
    });
    EXPECT_EQ(Wait(60000), WAIT_OBJECT_0 + 1);
    // No peek has happened since, so the same input still wakes a wait. With no handles, input has
    // index 0 and the answer is plain WAIT_OBJECT_0.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 60000, QS_ALLINPUT), WAIT_OBJECT_0);
    EXPECT_EQ(poster.Join(), 1u) << "posted before the wait";
}

TEST_F(MsgWait, DoesNotWakeForInputTheThreadHasAlreadySeen) {
    PostThreadMessageW(GetCurrentThreadId(), WM_USER, 0, 0);
    EXPECT_EQ(Wait(0), WAIT_OBJECT_0 + 1); // new input: it wakes until the thread looks
    // Waiting alone does not mark input as seen, so the second wait gives the same answer.
    EXPECT_EQ(Wait(0), WAIT_OBJECT_0 + 1);
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(Wait(20), WAIT_TIMEOUT); // still queued, but seen
    // This flag asks whether anything is queued, not whether it is new, so the message already
    // seen counts.
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &m_event, 0, QS_ALLINPUT, MWMO_INPUTAVAILABLE),
              WAIT_OBJECT_0 + 1);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &m_event, FALSE, 0, 0), WAIT_TIMEOUT); // no wake mask
}

// The shape of a COM call that waits while further calls are posted to its thread: every queued
// message is dispatched during the wait, and the wait ends when one of them signals the handle.
TEST_F(MsgWait, DispatchingWaitRunsCallsPostedMeanwhile) {
    HWND window = platform::CreateMessageWindow(RecordingProcedure);
    g_setOnLastMessage = m_event;
    TestThread caller([&] {
        for (WPARAM i = 1; i <= 3; ++i) {
            // Messages 1 and 2 are ordinary; the third makes the recording procedure set the
            // awaited event.
            PostMessageW(window, i == 3 ? kLastMessage : WM_APP, i, 0);
        }
        return DWORD{0};
    });
    DWORD result = 0;
    // The posts may arrive one by one or together, so the number of turns varies. The bound keeps
    // the loop from running forever if the event is never set.
    for (int turn = 0; turn < 100; ++turn) {
        result = Wait(60000);
        if (result != WAIT_OBJECT_0 + 1) {
            break;
        }
        MSG msg;
        // Empties the queue on each turn: the first peek marks everything seen, so a message left
        // behind would not wake the next wait.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&msg);
        }
    }
    // Cleared before the assertions, since a failing one leaves the test early and TearDown closes
    // the event.
    g_setOnLastMessage = nullptr;
    EXPECT_EQ(result, WAIT_OBJECT_0);
    ASSERT_EQ(Deliveries().size(), 3u);
    EXPECT_EQ(Deliveries()[2].message, kLastMessage);
    DestroyWindow(window);
}

// A foreign event loop that runs only through the hook: the wait keeps calling it until what it
// does signals the handle, a wait that wakes on no input never calls it, and a turn runs it once.
struct PumpCount {
    HANDLE event = nullptr;
    int calls = 0;
    int signalAt = 0;
};

void CountingPump(void* context) {
    auto* pump = static_cast<PumpCount*>(context);
    // Counts first and then compares, so a value of 3 signals on the third call and on no other.
    if (++pump->calls == pump->signalAt) {
        SetEvent(pump->event);
    }
}

TEST_F(MsgWait, PumpHookRunsDuringThePumpingWaitUntilItSignals) {
    PumpCount pump{m_event, 0, 3};
    platform::SetMessagePumpHook(CountingPump, &pump);
    // The wake mask is 0, so the wait ignores input and the hook must not be called.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &m_event, FALSE, 0, 0), WAIT_TIMEOUT);
    EXPECT_EQ(pump.calls, 0);
    // Three slices time out, each followed by a hook call. The third call sets the event, so the
    // next slice ends on the handle with the count at 3.
    EXPECT_EQ(Wait(INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(pump.calls, 3);
    // A turn without a wait runs it once, and a removed hook not at all.
    platform::RunMessagePumpHook();
    EXPECT_EQ(pump.calls, 4);
    // The counter lives on this test's stack, so the hook has to be gone before the test returns.
    platform::SetMessagePumpHook(nullptr, nullptr);
    platform::RunMessagePumpHook();
    EXPECT_EQ(pump.calls, 4);
}

} // namespace
