// Events, semaphores and the waits over them and over threads: reset kinds, wake-ups, counts and their
// bounds, wait-any and wait-all, bad arguments.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/core/handle_table.h"
#include "platform/kernel32/clock.h"
#include "platform/kernel32/sync/events.h"
#include "platform/kernel32/sync/semaphores.h"
#include "platform/kernel32/sync/waits.h"
#include "testing/platform/BlockedThread.h"
#include "testing/platform/FastClock.h"
#include "testing/platform/TestThread.h"

namespace {

using platform_tests::FastClock;
using platform_tests::TestThread;

TEST(Events, ManualResetStaysSignalledUntilReset) {
    HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    // A completed wait leaves a manual-reset event set, so the same event answers a second wait
    // without another SetEvent.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ResetEvent(event));
    EXPECT_TRUE(ResetEvent(event));
    // The non-zero timeout takes the wait through the timed poll; it must end through the
    // deadline, since nothing sets the event meanwhile.
    EXPECT_EQ(WaitForSingleObject(event, 20), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(event));
    EXPECT_TRUE(SetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ResetEvent(event)); // one reset undoes any number of sets
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    CloseHandle(event);
}

TEST(Events, AutoResetReleasesOneWaitPerSignal) {
    HANDLE event = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    // The wait before this one consumed the initial signal, so an auto-reset event has nothing
    // left for a second wait.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    SetEvent(event);
    SetEvent(event); // a signal does not count twice
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    // A signal that no wait has taken can still be withdrawn: the reset leaves the event unset, so
    // the next wait times out.
    SetEvent(event);
    ResetEvent(event);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    CloseHandle(event);
}

TEST(Events, OneSignalOfAnAutoResetEventWakesExactlyOneOfTwoWaiters) {
    FastClock fast(20); // whatever the threads' timing, exactly one of them gets the signal
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::atomic<int> woken{0};
    auto waiter = [&] {
        // The thread that loses runs through this whole timeout, so it must be finite; an infinite
        // wait would leave the loser blocked and the join would never see WAIT_TIMEOUT.
        const DWORD result = WaitForSingleObject(event, 2000);
        if (result == WAIT_OBJECT_0) {
            ++woken;
        }
        return result;
    };
    {
        TestThread first(waiter);
        TestThread second(waiter);
        // The threads need not be waiting yet. The event keeps the signal until one wait takes it,
        // so a set that comes first still releases exactly one of them.
        SetEvent(event);
        const DWORD a = first.Join(60000);
        const DWORD b = second.Join(60000);
        // Which thread wins depends on scheduling, so both outcomes are accepted; two successes or
        // two timeouts fail.
        EXPECT_TRUE((a == WAIT_OBJECT_0 && b == WAIT_TIMEOUT) || (a == WAIT_TIMEOUT && b == WAIT_OBJECT_0));
    }
    EXPECT_EQ(woken.load(), 1);
    CloseHandle(event);
}

TEST(Events, SetEventWakesAThreadBlockedInAWait) {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The waiter publishes its thread id just before it waits, so the test can tell when that
    // thread is really blocked. Setting the event earlier would let the wait succeed at once and
    // leave the wake-up untested.
    platform_tests::ThreadIdSlot waiting;
    TestThread waiter([&] {
        waiting.Publish();
        return WaitForSingleObject(event, 60000);
    });
    ASSERT_TRUE(waiting.WaitUntilBlocked());
    SetEvent(event);
    EXPECT_EQ(waiter.Join(), WAIT_OBJECT_0);
    CloseHandle(event);
}

// The count goes 2, 1, 0 through the first two waits, then 1 after the first release, stays 1 when
// a release of 3 is refused, and reaches the maximum of 3 after a release of 2.
TEST(Semaphores, CountIsTakenByWaitsAndNeverPassesTheMaximum) {
    HANDLE semaphore = CreateSemaphoreW(nullptr, 2, 3, nullptr);
    ASSERT_NE(semaphore, nullptr);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 20), WAIT_TIMEOUT);

    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 1, &previous));
    EXPECT_EQ(previous, 0);

    // The marker value shows that a refused release leaves the previous count unwritten.
    previous = -1;
    SetLastError(0);
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 3, &previous)); // 1 + 3 > 3: nothing is added
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
    EXPECT_EQ(previous, -1);

    EXPECT_TRUE(ReleaseSemaphore(semaphore, 2, &previous));
    EXPECT_EQ(previous, 1);
    // The earlier refusal left the same error code behind; clearing it proves that this call sets
    // it again.
    SetLastError(0);
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);

    int taken = 0;
    // The limit of 10 keeps the loop from running forever if waits stopped using up the count.
    // Here three waits succeed and the fourth times out.
    while (WaitForSingleObject(semaphore, 0) == WAIT_OBJECT_0 && taken < 10) {
        ++taken;
    }
    EXPECT_EQ(taken, 3);
    CloseHandle(semaphore);
}

TEST(Semaphores, RefuseCountsOutsideTheirRange) {
    struct Case {
        LONG initial;
        LONG maximum;
    };
    // In order: a negative initial count, a maximum of zero, an initial count above the maximum,
    // and a negative maximum. The maximum must be at least 1 and the initial count must lie
    // between 0 and it.
    for (const Case& c : {Case{-1, 1}, Case{0, 0}, Case{2, 1}, Case{0, -5}}) {
        SCOPED_TRACE(testing::Message() << c.initial << "/" << c.maximum);
        SetLastError(0);
        EXPECT_EQ(CreateSemaphoreW(nullptr, c.initial, c.maximum, nullptr), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    // With count 0 and maximum 5 there is room to release, so the refusals below can only come
    // from the release count itself, which must be positive.
    HANDLE semaphore = CreateSemaphoreW(nullptr, 0, 5, nullptr);
    for (LONG count : {0, -1}) {
        SetLastError(0);
        EXPECT_FALSE(ReleaseSemaphore(semaphore, count, nullptr));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    CloseHandle(semaphore);
}

// Gives each test three unset manual-reset events. Because waits do not consume them, a test can
// wait on the same events repeatedly and change their state only through SetEvent.
class MultipleWait : public testing::Test {
protected:
    void SetUp() override {
        for (HANDLE& event : m_events) {
            event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        }
    }
    void TearDown() override {
        for (HANDLE event : m_events) {
            CloseHandle(event);
        }
    }
    HANDLE m_events[3] = {};
};

TEST_F(MultipleWait, AnyAnswersTheLowestSignalledIndex) {
    EXPECT_EQ(WaitForMultipleObjects(3, m_events, FALSE, 20), WAIT_TIMEOUT);
    SetEvent(m_events[2]);
    EXPECT_EQ(WaitForMultipleObjects(3, m_events, FALSE, 0), WAIT_OBJECT_0 + 2);
    SetEvent(m_events[1]);
    // Event 2 is still set from before, so two objects are ready; the scan goes up from index 0
    // and stops at 1.
    EXPECT_EQ(WaitForMultipleObjects(3, m_events, FALSE, 0), WAIT_OBJECT_0 + 1);
}

TEST_F(MultipleWait, AllWaitsForEveryObject) {
    SetEvent(m_events[0]);
    SetEvent(m_events[2]);
    EXPECT_EQ(WaitForMultipleObjects(3, m_events, TRUE, 20), WAIT_TIMEOUT);
    // The missing object is set once this thread is blocked in the wait for all.
    const pid_t self = platform_tests::CurrentThreadId();
    // The exit code reports whether the main thread was seen blocked before the set. Without that
    // check, the set could come first and the wait would pass without ever sleeping.
    TestThread setter([&] {
        const bool blocked = platform_tests::WaitUntilBlocked(self);
        SetEvent(m_events[1]);
        return DWORD{blocked ? 1u : 0u};
    });
    // The wait finds only event 1 pending, sleeps on it, and after the wake polls the whole set
    // again before taking anything.
    EXPECT_EQ(WaitForMultipleObjects(3, m_events, TRUE, 60000), WAIT_OBJECT_0);
    EXPECT_EQ(setter.Join(), 1u) << "the set came before the wait";
}

TEST_F(MultipleWait, AllTakesNothingWhileOneObjectIsMissing) {
    HANDLE autoReset = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    HANDLE semaphore = CreateSemaphoreW(nullptr, 1, 1, nullptr);
    HANDLE set[] = {autoReset, semaphore, m_events[0]};
    // The first two objects are ready but the third is not, so the wait never reaches the step
    // that takes them.
    EXPECT_EQ(WaitForMultipleObjects(3, set, TRUE, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForMultipleObjects(3, set, TRUE, 20), WAIT_TIMEOUT);

    SetEvent(m_events[0]);
    // This succeeds only if the two timed-out waits left both the auto-reset signal and the
    // semaphore's single count in place.
    EXPECT_EQ(WaitForMultipleObjects(3, set, TRUE, 0), WAIT_OBJECT_0);
    // Now both the signal and the count were taken; the manual event stays set.
    EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(m_events[0], 0), WAIT_OBJECT_0);
    CloseHandle(autoReset);
    CloseHandle(semaphore);
}

TEST_F(MultipleWait, AllWaitsForThreadsToEnd) {
    TestThread quick([] { return DWORD{1}; });
    // The slow thread ends only once this thread is blocked in the wait for both.
    const pid_t self = platform_tests::CurrentThreadId();
    TestThread slow([self] { return DWORD{platform_tests::WaitUntilBlocked(self) ? 2u : 0u}; });
    HANDLE threads[] = {quick.Handle(), slow.Handle()};
    EXPECT_EQ(WaitForMultipleObjects(2, threads, TRUE, 60000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(slow.Handle(), &code));
    // Exit code 2 proves that the wait was already blocked while this thread was still running, so
    // it did not return when only the quick thread had ended.
    EXPECT_EQ(code, 2u);
}

TEST_F(MultipleWait, FailsOnBadArguments) {
    HANDLE closed = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    CloseHandle(closed);
    // The signalled event comes first, yet the call must still fail: every handle is looked up
    // before any object is waited on.
    HANDLE withClosed[] = {m_events[0], closed};
    // The same event stands at index 0 and 2. Only a wait for all refuses this; the duplicate
    // check is skipped in a wait for any.
    HANDLE duplicates[] = {m_events[0], m_events[1], m_events[0]};
    // Every entry is a valid handle and the case uses wait-any, so only the count, one above the
    // limit, can cause the refusal.
    std::vector<HANDLE> tooMany(MAXIMUM_WAIT_OBJECTS + 1, m_events[0]);
    SetEvent(m_events[0]);

    struct Case {
        const char* what;
        DWORD count;
        const HANDLE* handles;
        BOOL waitAll;
        DWORD error;
    };
    const Case cases[] = {
        {"no handles", 0, m_events, FALSE, ERROR_INVALID_PARAMETER},
        {"null array", 2, nullptr, FALSE, ERROR_INVALID_PARAMETER},
        {"more than 64", MAXIMUM_WAIT_OBJECTS + 1, tooMany.data(), FALSE, ERROR_INVALID_PARAMETER},
        {"duplicates in wait-all", 3, duplicates, TRUE, ERROR_INVALID_PARAMETER},
        {"a closed handle", 2, withClosed, FALSE, ERROR_INVALID_HANDLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetLastError(0);
        // With a zero timeout, a call that got past the argument checks would return success or
        // WAIT_TIMEOUT at once instead of hanging the test.
        EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles, c.waitAll, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

} // namespace
