// Console controls: a signal reaches the newest handler first, on a thread of its own, and a
// handler that answers TRUE keeps the process alive.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

#include "platform/core/handle_table.h"
#include "platform/kernel32/console_control.h"
#include "platform/kernel32/process/threads.h"
#include "platform/kernel32/sync/events.h"
#include "platform/kernel32/sync/waits.h"
#include "platform/winapi/errors.h"

namespace {

HANDLE g_seen = nullptr;
// Starts at a value that equals none of the control types expected below.
std::atomic<DWORD> g_type{0xFFFF};
std::atomic<DWORD> g_thread{0};
std::atomic<int> g_declined{0};

// Stores the type and thread before setting the event, so that once the test's wait returns it
// reads the values of this signal.
BOOL WINAPI Taking(DWORD type) {
    g_type = type;
    g_thread = GetCurrentThreadId();
    SetEvent(g_seen);
    return TRUE;
}

BOOL WINAPI Declining(DWORD) {
    g_declined.fetch_add(1);
    return FALSE;
}

TEST(ConsoleControlTest, SignalsReachTheHandlersOnAThreadOfTheirOwn) {
    // An auto-reset event: each successful wait consumes it, so the next signal needs a SetEvent
    // of its own. It must exist before Taking is registered.
    g_seen = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_TRUE(SetConsoleCtrlHandler(Taking, TRUE));
    ASSERT_TRUE(SetConsoleCtrlHandler(Declining, TRUE)); // asked first, passes it on
    const struct {
        int signal;
        DWORD type;
    } cases[] = {{SIGINT, CTRL_C_EVENT}, {SIGTERM, CTRL_CLOSE_EVENT}, {SIGHUP, CTRL_LOGOFF_EVENT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        ASSERT_EQ(0, ::raise(c.signal));
        // Waiting here finishes one signal before the next is raised, so g_type and g_thread are
        // not overwritten before they are checked.
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(g_seen, 20000));
        EXPECT_EQ(c.type, g_type.load());
        EXPECT_NE(GetCurrentThreadId(), g_thread.load());
    }
    // One call per signal. Declining runs before Taking sets the event, so the count is complete
    // after the last wait.
    EXPECT_EQ(3, g_declined.load());

    EXPECT_TRUE(SetConsoleCtrlHandler(Declining, FALSE));
    EXPECT_FALSE(SetConsoleCtrlHandler(Declining, FALSE));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
    // Taking is removed before the event it sets is closed.
    EXPECT_TRUE(SetConsoleCtrlHandler(Taking, FALSE));
    CloseHandle(g_seen);
}

} // namespace
