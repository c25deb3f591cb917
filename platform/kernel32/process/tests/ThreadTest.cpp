// Threads, critical sections and interlocked operations: parameters and exit codes, refused creation flags,
// detach callbacks, recursion and exclusion.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <vector>

#include "platform/core/handle_table.h"
#include "platform/kernel32/interlocked.h"
#include "platform/kernel32/process/thread_detach.h"
#include "platform/kernel32/process/threads.h"
#include "platform/kernel32/sync/critical_section.h"
#include "platform/kernel32/sync/events.h"
#include "platform/kernel32/sync/waits.h"
#include "testing/platform/TestThread.h"

namespace {

using platform_tests::TestThread;

// Exercises the thread calls, critical sections and interlocked operations with real threads. The
// thread routines park on a manual-reset event, so a test can look at a running thread, then set
// the event and wait on the handle for the end. The detach test learns what its callback saw
// through the atomics at namespace scope, which must name the watched thread before that thread is
// released.
struct Handshake {
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD seenId = 0;
    ~Handshake() { CloseHandle(release); }
};

DWORD WINAPI WaitForReleaseThenExit(LPVOID parameter) {
    auto* handshake = static_cast<Handshake*>(parameter);
    // Written before the wait and read by the test only after the thread's handle is signalled, so
    // a plain field is enough.
    handshake->seenId = GetCurrentThreadId();
    // The bound lets the thread end by itself if the event is never set.
    WaitForSingleObject(handshake->release, 60000);
    return 42;
}

TEST(Threads, RunWithTheirParameterAndReportStillActiveUntilTheyEnd) {
    Handshake handshake;
    DWORD threadId = 0;
    HANDLE thread = CreateThread(nullptr, 0, WaitForReleaseThenExit, &handshake, 0, &threadId);
    ASSERT_NE(thread, nullptr);

    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    // The event is not yet set, so the thread is still parked and the exit code holds its initial
    // value.
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(thread, 20), WAIT_TIMEOUT);

    SetEvent(handshake.release);
    ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0); // stays signalled
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);

    // CreateThread returns the id that the new thread published through Started, so both sides
    // must agree.
    EXPECT_EQ(handshake.seenId, threadId);
    EXPECT_NE(threadId, GetCurrentThreadId());
    EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(::getpid()));
    EXPECT_TRUE(CloseHandle(thread));
}

DWORD WINAPI ReturnZero(LPVOID) {
    return 0;
}

TEST(Threads, CreationRefusesWhatItCannotHonour) {
    struct Case {
        const char* what;
        LPTHREAD_START_ROUTINE routine;
        DWORD flags;
    };
    constexpr DWORD kCreateSuspended = 0x4;
    // Each case breaks one condition only: a null routine with flags 0, then a valid routine with
    // a nonzero flag.
    for (const Case& c : {Case{"no routine", nullptr, 0}, Case{"suspended", ReturnZero, kCreateSuspended}}) {
        SCOPED_TRACE(c.what);
        // Cleared so that the check below sees an error set by this call, not a leftover.
        SetLastError(0);
        EXPECT_EQ(CreateThread(nullptr, 0, c.routine, nullptr, c.flags, nullptr), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
}

// The thread whose end the detach callback watches (other threads of the process may end
// meanwhile), and what the callback saw of it.
std::atomic<HANDLE> g_watchedThread{nullptr};
std::atomic<DWORD> g_watchedThreadId{0};
std::atomic<int> g_watchedRuns{0};
std::atomic<bool> g_handleWasSignalled{false};

void RecordDetach() {
    // The callback runs on the ending thread itself, so the caller's own id tells which thread is
    // ending.
    if (GetCurrentThreadId() != g_watchedThreadId.load()) {
        return;
    }
    g_watchedRuns.fetch_add(1);
    // A zero timeout polls. ThreadMain signals the handle only after the callbacks return, so a
    // longer wait here would just hold up the thread it waits for.
    g_handleWasSignalled.store(WaitForSingleObject(g_watchedThread.load(), 0) == WAIT_OBJECT_0);
}

DWORD WINAPI WaitForRelease(LPVOID parameter) {
    WaitForSingleObject(static_cast<HANDLE>(parameter), 60000);
    return 0;
}

// Runs one watched thread to its end; it ends only once it is known as the watched one.
void RunWatchedThreadToItsEnd() {
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD threadId = 0;
    HANDLE thread = CreateThread(nullptr, 0, WaitForRelease, release, 0, &threadId);
    ASSERT_NE(thread, nullptr);
    // The handle goes in before the id, because RecordDetach passes its id check first and then
    // loads the handle. Both must be stored before SetEvent lets the thread end.
    g_watchedThread = thread;
    g_watchedThreadId = threadId;
    SetEvent(release);
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    CloseHandle(thread);
    CloseHandle(release);
}

TEST(Threads, DetachCallbacksRunOnTheEndingThreadBeforeItsHandleIsSignalled) {
    g_watchedRuns = 0;
    platform::RegisterThreadDetachCallback(&RecordDetach);
    platform::RegisterThreadDetachCallback(&RecordDetach); // runs once all the same
    RunWatchedThreadToItsEnd();
    EXPECT_EQ(g_watchedRuns.load(), 1);
    // The flag also starts out false, so this says something only together with the run count
    // above.
    EXPECT_FALSE(g_handleWasSignalled.load());

    platform::UnregisterThreadDetachCallback(&RecordDetach);
    RunWatchedThreadToItsEnd();
    // The second watched thread stored its own id, so a callback still registered would have
    // raised the count to 2.
    EXPECT_EQ(g_watchedRuns.load(), 1);
}

TEST(CriticalSections, AreRecursiveForTheOwnerAndExcludeOthers) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    auto otherThreadCanEnter = [&] {
        // The probe needs a second thread: on the owning thread the try would succeed by
        // recursion.
        TestThread other([&] {
            if (!TryEnterCriticalSection(&section)) {
                return DWORD{0};
            }
            // Gives back what the probe took, so that it leaves the section as it found it.
            LeaveCriticalSection(&section);
            return DWORD{1};
        });
        return other.Join() == 1;
    };

    EnterCriticalSection(&section);
    // A successful try by the owner adds a level: the depth is now 2, and it takes both leaves
    // below to reach 0.
    EXPECT_TRUE(TryEnterCriticalSection(&section));
    EXPECT_FALSE(otherThreadCanEnter());
    LeaveCriticalSection(&section);
    EXPECT_FALSE(otherThreadCanEnter()); // still held once
    LeaveCriticalSection(&section);
    EXPECT_TRUE(otherThreadCanEnter());
    DeleteCriticalSection(&section);
}

TEST(CriticalSections, SerialiseUpdatesFromManyThreads) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    // Not atomic on purpose of the test: only the section keeps two increments from overlapping
    // and losing one.
    long plain = 0;
    LONG interlocked = 0;
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    {
        // The inner scope destroys the TestThread objects before the totals are read.
        std::vector<std::unique_ptr<TestThread>> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.push_back(std::make_unique<TestThread>([&] {
                for (int i = 0; i < kRounds; ++i) {
                    EnterCriticalSection(&section);
                    ++plain;
                    LeaveCriticalSection(&section);
                    // Two increments and one decrement add 1 per round, so 4 threads of 20000
                    // rounds reach 80000, the same total as plain.
                    InterlockedIncrement(&interlocked);
                    InterlockedIncrement(&interlocked);
                    InterlockedDecrement(&interlocked);
                }
                return DWORD{0};
            }));
        }
    }
    EXPECT_EQ(plain, kThreads * kRounds);
    EXPECT_EQ(interlocked, kThreads * kRounds);
    DeleteCriticalSection(&section);
}

TEST(Interlocked, ExchangesAnswerTheOldValue) {
    LONG value = 5;
    EXPECT_EQ(InterlockedExchange(&value, 7), 5);
    EXPECT_EQ(InterlockedCompareExchange(&value, 9, 6), 7); // no match: unchanged
    EXPECT_EQ(value, 7);
    EXPECT_EQ(InterlockedCompareExchange(&value, 9, 7), 7);
    EXPECT_EQ(value, 9);
    // Unlike the exchanges, the decrement answers the new value: 9 becomes 8 and 8 is returned.
    EXPECT_EQ(InterlockedDecrement(&value), 8);
}

} // namespace
