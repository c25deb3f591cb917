// The platform clock: every time-out on it, monotonic through speed changes, stopped and stepped, calendar
// and local time, the tick wrap, and one clock for every process of a prefix.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/handle_table.h"
#include "platform/core/prefix.h"
#include "platform/kernel32/clock.h"
#include "platform/kernel32/sync/events.h"
#include "platform/kernel32/sync/waits.h"
#include "platform/user32/messages.h"
#include "testing/platform/FastClock.h"
#include "testing/platform/RealTimeWait.h"
#include "testing/platform/SteppedClock.h"
#include "testing/platform/TestPrefix.h"

extern char** environ;

namespace {

using platform_tests::FastClock;
using platform_tests::SteppedClock;
using RealClock = std::chrono::steady_clock;

double RealMsSince(RealClock::time_point start) {
    return std::chrono::duration<double, std::milli>(RealClock::now() - start).count();
}

// Each test gets a prefix, and with it a clock, of its own, so that the clock's origin and
// speed do not carry over from one test to the next.
class Clock : public testing::Test {
protected:
    void SetUp() override { m_prefix = testing_support::MakeFreshPrefix(&m_previousPrefix); }
    void TearDown() override {
        platform::SetPrefixFolder(m_previousPrefix);
        testing_support::RemovePrefix(m_prefix);
    }

    std::string m_prefix;
    std::string m_previousPrefix;
};

TEST_F(Clock, EveryTimeOutRunsOnThePlatformClock) {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    struct Case {
        const char* what;
        std::function<DWORD()> call;
    };
    const Case cases[] = {
        {"Sleep",
         [] {
             Sleep(10000);
             return WAIT_TIMEOUT;
         }},
        {"WaitForSingleObject", [&] { return WaitForSingleObject(event, 10000); }},
        {"WaitForMultipleObjects all", [&] { return WaitForMultipleObjects(1, &event, TRUE, 10000); }},
        {"MsgWaitForMultipleObjects",
         [&] { return MsgWaitForMultipleObjects(1, &event, FALSE, 10000, QS_ALLINPUT); }},
    };
    FastClock fast(1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ULONGLONG startTick = GetTickCount64();
        const auto start = RealClock::now();
        EXPECT_EQ(c.call(), WAIT_TIMEOUT);
        const double realMs = RealMsSince(start);
        EXPECT_GE(GetTickCount64() - startTick, 10000u);
        EXPECT_GE(realMs, 9.0);
        EXPECT_LT(realMs, 1000.0);
    }
    CloseHandle(event);
}

TEST_F(Clock, StaysMonotonicAcrossSpeedChanges) {
    const ULONGLONG start = GetTickCount64();
    ULONGLONG last = start;
    for (double speed : {1000.0, 0.5, 200.0, 1.0}) {
        ASSERT_TRUE(platform::SetClockSpeed(speed));
        EXPECT_DOUBLE_EQ(platform::ClockSpeed(), speed);
        const ULONGLONG now = GetTickCount64();
        EXPECT_GE(now, last);
        last = now;
        if (speed > 100) {
            Sleep(2000);
        }
    }
    EXPECT_GE(GetTickCount64() - start, 4000u);
    for (double bad : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(platform::SetClockSpeed(bad));
    }
    EXPECT_DOUBLE_EQ(platform::ClockSpeed(), 1.0);
}

// A stopped clock stands still in real time, and a step ends exactly the waits it passes. The
// real pauses here are the point: they show that real time alone moves nothing.
TEST_F(Clock, StoppedClockMovesOnlyWhenStepped) {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> ended{0};
    std::atomic<DWORD> waitResult{0};
    std::optional<SteppedClock> clock(std::in_place);
    EXPECT_TRUE(platform::ClockStopped());
    const ULONGLONG start = GetTickCount64();
    std::atomic<int> started{0};
    std::thread waiter([&] {
        ++started;
        waitResult = WaitForSingleObject(event, 10000);
        ++ended;
    });
    std::thread sleeper([&] {
        ++started;
        Sleep(10000);
        ++ended;
    });
    // Both threads must have read the clock before it is stepped, or their waits would begin after
    // the first step and outlast the second: on a loaded machine a new thread may take a while to run.
    EXPECT_TRUE(platform_tests::WaitUntil([&] { return started.load() == 2; }));
    // This tests the stopped clock itself: only real time passing shows that its waits stay.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(GetTickCount64(), start);
    EXPECT_EQ(ended.load(), 0);

    clock->Advance(9999);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(ended.load(), 0) << "a wait ended before its time-out";
    const auto stepped = RealClock::now();
    clock->Advance(1);
    EXPECT_TRUE(platform_tests::WaitUntil([&] { return ended.load() == 2; }));
    EXPECT_LT(RealMsSince(stepped), 1000.0);
    waiter.join();
    sleeper.join();
    EXPECT_EQ(waitResult.load(), WAIT_TIMEOUT);
    EXPECT_EQ(GetTickCount64(), start + 10000);

    // The scope's end starts the clock again at the speed it had.
    clock.reset();
    EXPECT_FALSE(platform::ClockStopped());
    EXPECT_DOUBLE_EQ(platform::ClockSpeed(), 1.0);
    CloseHandle(event);
}

TEST_F(Clock, CalendarTimeFollowsThePlatformClock) {
    // Without a clock file the calendar is the host's.
    SYSTEMTIME utc{};
    GetSystemTime(&utc);
    std::tm parts{};
    parts.tm_year = utc.wYear - 1900;
    parts.tm_mon = utc.wMonth - 1;
    parts.tm_mday = utc.wDay;
    parts.tm_hour = utc.wHour;
    parts.tm_min = utc.wMinute;
    parts.tm_sec = utc.wSecond;
    EXPECT_LE(std::abs(static_cast<double>(::timegm(&parts) - std::time(nullptr))), 2.0);

    FILETIME before{};
    GetSystemTimeAsFileTime(&before);
    ASSERT_TRUE(platform::AdvanceClock(24ULL * 60 * 60 * 1000));
    FILETIME after{};
    GetSystemTimeAsFileTime(&after);
    auto intervals = [](const FILETIME& t) { return (ULONGLONG{t.dwHighDateTime} << 32) | t.dwLowDateTime; };
    const double days = static_cast<double>(intervals(after) - intervals(before)) / (864e9);
    EXPECT_NEAR(days, 1.0, 0.001);
    EXPECT_EQ(intervals(after) / 10000 / 1000 - 11644473600ULL,
              static_cast<ULONGLONG>(platform::UtcNowNs() / 1000000000));

    SYSTEMTIME advanced{};
    GetSystemTime(&advanced);
    EXPECT_EQ(advanced.wDayOfWeek, (utc.wDayOfWeek + 1) % 7);
}

TEST_F(Clock, LocalTimeIsUtcMovedByTheTimeZone) {
    const char* previous = std::getenv("TZ");
    const std::string saved = previous != nullptr ? previous : "";
    ::setenv("TZ", "KRN-02:30", 1); // two and a half hours east of UTC
    ::tzset();
    int offsetMinutes = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        SYSTEMTIME utc{};
        SYSTEMTIME local{};
        SYSTEMTIME again{};
        GetSystemTime(&utc);
        GetLocalTime(&local);
        GetSystemTime(&again);
        if (utc.wMinute == again.wMinute) {
            offsetMinutes =
                ((local.wHour * 60 + local.wMinute) - (utc.wHour * 60 + utc.wMinute) + 1440) % 1440;
            break;
        }
    }
    if (previous != nullptr) {
        ::setenv("TZ", saved.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
    EXPECT_EQ(offsetMinutes, 150);
}

TEST_F(Clock, TickArithmeticAndTimeOutsSurviveTheWrap) {
    const DWORD toWrap = 0u - GetTickCount();
    ASSERT_TRUE(platform::AdvanceClock(toWrap - 200)); // 200 ms before the 32-bit count wraps
    const DWORD before = GetTickCount();
    EXPECT_GE(before, 0xFFFFFFFFu - 250);

    FastClock fast(100);
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const ULONGLONG start64 = GetTickCount64();
    EXPECT_EQ(WaitForSingleObject(event, 1000), WAIT_TIMEOUT);
    const DWORD after = GetTickCount();
    EXPECT_LT(after, before); // wrapped
    EXPECT_GE(static_cast<DWORD>(after - before), 1000u);
    EXPECT_LT(static_cast<DWORD>(after - before), 60000u);
    EXPECT_GE(GetTickCount64() - start64, 1000u);
    CloseHandle(event);
}

// Readings take no lock: threads that read all the time while the speed changes under them
// never see their clock step back, and see every change.
TEST_F(Clock, ReadersOnManyThreadsStayMonotonicWhileTheSpeedChanges) {
    std::atomic<bool> stop{false};
    std::atomic<int> backwards{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&] {
            ULONGLONG last = GetTickCount64();
            while (!stop.load()) {
                const ULONGLONG now = GetTickCount64();
                backwards += now < last ? 1 : 0;
                last = now;
            }
        });
    }
    for (int i = 0; i < 200; ++i) {
        const double speed = i % 2 == 0 ? 1000.0 : 0.5;
        ASSERT_TRUE(platform::SetClockSpeed(speed));
        EXPECT_DOUBLE_EQ(platform::ClockSpeed(), speed);
    }
    stop = true;
    for (std::thread& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(backwards.load(), 0);
    platform::SetClockSpeed(1);
}

// The second half of the cross-process test: runs only in the child that the test below starts.
TEST(ClockChild, SeesTheParentsClock) {
    const char* prefix = std::getenv("KRN_CLOCK_CHILD_PREFIX");
    if (prefix == nullptr) {
        GTEST_SKIP() << "runs only as the child of Clock.IsSharedByTheProcessesOfAPrefix";
    }
    platform::SetPrefixFolder(prefix);
    if (platform::ClockStopped()) {
        // The parent steps the clock until this Sleep ends.
        const ULONGLONG start = GetTickCount64();
        Sleep(5000);
        EXPECT_GE(GetTickCount64() - start, 5000u);
        return;
    }
    EXPECT_DOUBLE_EQ(platform::ClockSpeed(), 1000.0);
    EXPECT_GE(GetTickCount64(), std::strtoull(std::getenv("KRN_CLOCK_CHILD_TICK"), nullptr, 10));
    const auto start = RealClock::now();
    Sleep(10000);
    EXPECT_LT(RealMsSince(start), 1000.0);
    EXPECT_TRUE(platform::SetClockSpeed(250));
}

pid_t SpawnChild(const std::vector<std::string>& extraEnvironment) {
    std::vector<std::string> arguments = {"platform_tests", "--gtest_filter=ClockChild.SeesTheParentsClock"};
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> environment(extraEnvironment);
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environment.emplace_back(*entry);
    }
    std::vector<char*> envp;
    for (auto& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), envp.data()) != 0) {
        return -1;
    }
    return pid;
}

// The exit status, or -1 when the child did not end within the bound (it is killed then).
int WaitForChild(pid_t pid, double boundRealMs) {
    int status = 0;
    const auto ended = [&] { return ::waitpid(pid, &status, WNOHANG) == pid; };
    if (!platform_tests::WaitUntil(ended, std::chrono::milliseconds(static_cast<long>(boundRealMs)))) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool ChildEnded(pid_t pid, int* status) {
    return ::waitpid(pid, status, WNOHANG) == pid;
}

TEST_F(Clock, IsSharedByTheProcessesOfAPrefix) {
    ASSERT_TRUE(platform::SetClockSpeed(1000));
    const ULONGLONG startTick = GetTickCount64();
    const pid_t child = SpawnChild({"KRN_CLOCK_CHILD_PREFIX=" + platform::PrefixFolder(),
                                    "KRN_CLOCK_CHILD_TICK=" + std::to_string(startTick)});
    ASSERT_GT(child, 0);
    EXPECT_EQ(WaitForChild(child, 60000), 0);

    // The child's 10000 ms passed on this process's clock too, and its speed change reaches
    // this process once it looks at the clock file again.
    EXPECT_GE(GetTickCount64() - startTick, 10000u);
    EXPECT_TRUE(platform_tests::WaitUntil([] { return platform::ClockSpeed() == 250.0; }));
    platform::SetClockSpeed(1);
}

// Steps made here end a wait in another process of the prefix; one step at a time, so the child
// has started its Sleep before the steps that end it.
TEST_F(Clock, StepsReachTheOtherProcessesOfThePrefix) {
    SteppedClock clock;
    const ULONGLONG startTick = GetTickCount64();
    const pid_t child = SpawnChild({"KRN_CLOCK_CHILD_PREFIX=" + platform::PrefixFolder(),
                                    "KRN_CLOCK_CHILD_TICK=" + std::to_string(startTick)});
    ASSERT_GT(child, 0);
    int status = 0;
    const bool ended = clock.AdvanceUntil([&] { return ChildEnded(child, &status); }, 1000, 3000);
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    ASSERT_TRUE(ended);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_GE(GetTickCount64() - startTick, 5000u);
}

} // namespace
