// Handles: small values never reused, calls on handles that name nothing or another kind of object, other
// kinds in waits and closes, descriptors released on close.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "platform/core/event_fd.h"
#include "platform/core/handle_table.h"
#include "platform/kernel32/process/threads.h"
#include "platform/kernel32/sync/events.h"
#include "platform/kernel32/sync/semaphores.h"
#include "platform/kernel32/sync/waits.h"
#include "platform/user32/messages.h"
#include "testing/platform/OpenDescriptors.h"
#include "testing/platform/TestThread.h"

namespace {

using platform_tests::StableDescriptorCount;
using platform_tests::TestThread;

TEST(Handles, AreSmallDistinctValuesThatAreNeverReused) {
    std::vector<HANDLE> handles;
    for (int i = 0; i < 8; ++i) {
        handles.push_back(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    }
    handles.push_back(CreateSemaphoreW(nullptr, 0, 1, nullptr));
    // A set drops duplicates, so equal sizes mean that all nine values differ, the semaphore's
    // among the events'.
    EXPECT_EQ(std::set<HANDLE>(handles.begin(), handles.end()).size(), handles.size());
    for (HANDLE handle : handles) {
        EXPECT_NE(handle, nullptr);
        EXPECT_NE(handle, INVALID_HANDLE_VALUE);
        // The bound is 16,777,216, far below what a pointer to an object would usually be.
        EXPECT_LT(reinterpret_cast<std::uintptr_t>(handle), std::uintptr_t{1} << 24);
        EXPECT_TRUE(CloseHandle(handle));
    }
    // Made once all nine are closed, when a table that reuses free slots would hand out one of the
    // old values.
    HANDLE next = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(std::set<HANDLE>(handles.begin(), handles.end()).count(next), 0u);
    CloseHandle(next);
}

TEST(Handles, CloseAndWaitFailForHandlesThatNameNothing) {
    // Created signalled, so if the stale value still led to the object the wait below would
    // succeed instead of failing.
    HANDLE closed = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    ASSERT_TRUE(CloseHandle(closed));
    const HANDLE bad[] = {nullptr, INVALID_HANDLE_VALUE, closed, reinterpret_cast<HANDLE>(0x7777)};
    for (HANDLE handle : bad) {
        SCOPED_TRACE(reinterpret_cast<std::uintptr_t>(handle));
        // Cleared before each call: the code expected is the same throughout, and one left by the
        // call before would otherwise hide a call that sets nothing.
        SetLastError(0);
        EXPECT_FALSE(CloseHandle(handle));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        SetLastError(0);
        EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
}

TEST(Handles, EachCallAcceptsOnlyItsKindOfObject) {
    // Both start with nothing to take, the event unsignalled and the semaphore at 0 of 1, so the
    // waits at the end would notice any signal or release that a refused call let through.
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE semaphore = CreateSemaphoreW(nullptr, 0, 1, nullptr);
    TestThread thread([] { return DWORD{0}; });
    DWORD code = 0;

    SetLastError(0);
    EXPECT_FALSE(SetEvent(semaphore));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(0);
    EXPECT_FALSE(ResetEvent(thread.Handle()));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(0);
    EXPECT_FALSE(ReleaseSemaphore(event, 1, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(0);
    EXPECT_FALSE(GetExitCodeThread(event, &code));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    // Nothing was signalled or released by the refused calls.
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    CloseHandle(event);
    CloseHandle(semaphore);
}

// A kernel object of the kind colleagues add (server-backed, device files): its descriptor can
// poll readable while the object declines the wait.
class DecliningObject : public platform::KernelObject {
public:
    // The descriptor starts with a count of 1 and so polls readable at once; declines is how many
    // completed polls the object turns down before it accepts one.
    explicit DecliningObject(int declines) : m_fd(1, false), m_declines(declines) {}

    int WaitDescriptor() const override { return m_fd.Descriptor(); }
    // Called when the descriptor has polled readable; false tells the wait that it has not been
    // satisfied. Declining must also drain the descriptor, or the next poll would return at once
    // for the same stale count. Accepting leaves the count alone.
    bool CompleteWait() override {
        if (m_declines > 0) {
            --m_declines;
            m_fd.Take(); // not ours after all: stop polling readable
            return false;
        }
        return true;
    }
    void OnClose() override { ++closes; }

    void Signal() { m_fd.Add(1); }
    int closes = 0;

private:
    platform::EventFd m_fd;
    int m_declines;
};

// Overrides nothing, so it shows the base class's defaults: a wait fails with
// ERROR_INVALID_HANDLE, while closing works.
class Unwaitable : public platform::KernelObject {};

TEST(Handles, ObjectsOfOtherKindsPlugIntoWaitsAndClose) {
    // The test keeps its own shared_ptr so that it can still read closes after the handle is gone.
    auto declining = std::make_shared<DecliningObject>(1);
    HANDLE handle = platform::HandleTable::Instance().Insert(declining);
    ASSERT_NE(handle, nullptr);

    EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_TIMEOUT); // readable, but declined
    // The declined wait used up the one refusal and emptied the descriptor. This makes it readable
    // again, and with m_declines at 0 the next wait is accepted.
    declining->Signal();
    EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_OBJECT_0);

    EXPECT_TRUE(CloseHandle(handle));
    EXPECT_EQ(declining->closes, 1);
    // The second close must be refused before it reaches the object: closes stays at 1.
    EXPECT_FALSE(CloseHandle(handle));
    EXPECT_EQ(declining->closes, 1);

    HANDLE unwaitable = platform::HandleTable::Instance().Insert(std::make_shared<Unwaitable>());
    SetLastError(0);
    EXPECT_EQ(WaitForSingleObject(unwaitable, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_TRUE(CloseHandle(unwaitable));
}

TEST(Handles, ClosingEveryKindReleasesItsDescriptors) {
    const int before = StableDescriptorCount();
    for (int i = 0; i < 100; ++i) {
        // i % 2 alternates auto-reset and manual-reset events, so both kinds are opened and closed
        // fifty times.
        CloseHandle(CreateEventW(nullptr, i % 2, TRUE, nullptr));
        CloseHandle(CreateSemaphoreW(nullptr, 1, 5, nullptr));
    }
    for (int i = 0; i < 10; ++i) {
        // Each thread also has a message queue with a window of its own.
        TestThread thread([] {
            MSG msg;
            PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
            platform::CreateMessageWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
            return DWORD{0};
        });
        // Joined before the next round, so that the thread has ended before descriptors are
        // counted.
        EXPECT_EQ(thread.Join(), 0u);
    }
    // A few descriptors of closed events are kept for the next ones: never more than a few.
    EXPECT_LE(StableDescriptorCount(), before + 16);
    // Fewer than before would mean that a close also released a descriptor belonging to something
    // else.
    EXPECT_GE(StableDescriptorCount(), before);
}

TEST(Handles, AnEventMadeAfterASignalledOneClosedStartsAsItIsToldTo) {
    for (int i = 0; i < 40; ++i) {
        std::vector<HANDLE> signalled;
        // Closes one to four signalled events per round. The kinds of the old and the fresh event
        // vary separately: round 0 closes one auto-reset event and makes a manual-reset one, round
        // 1 closes two manual-reset events and makes an auto-reset one.
        for (int k = 0; k <= i % 4; ++k) {
            signalled.push_back(CreateEventW(nullptr, i % 2, TRUE, nullptr));
        }
        for (HANDLE event : signalled) {
            ASSERT_TRUE(CloseHandle(event));
        }
        HANDLE fresh = CreateEventW(nullptr, i % 3 == 0, FALSE, nullptr);
        ASSERT_NE(fresh, nullptr);
        // A descriptor kept from a closed event and handed on without being emptied would still
        // poll readable, and this wait would succeed.
        EXPECT_EQ(WaitForSingleObject(fresh, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << i;
        // The kept descriptor must not only be empty but still work: the fresh event can be
        // signalled and waited for.
        ASSERT_TRUE(SetEvent(fresh));
        EXPECT_EQ(WaitForSingleObject(fresh, 0), WAIT_OBJECT_0) << i;
        ASSERT_TRUE(CloseHandle(fresh));
    }
}

} // namespace
