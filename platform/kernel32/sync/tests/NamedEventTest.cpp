// Named events: names and their errors, waits on them mixed with unnamed handles, and the same
// event seen from another process, which the event's security may allow only to wait.
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform/kernel32/sync/events.h"
#include "platform/kernel32/sync/semaphores.h"
#include "platform/kernel32/sync/waits.h"
#include "platform/text/unicode.h"
#include "platform/winapi/errors.h"
#include "testing/platform/BlockedThread.h"
#include "testing/platform/FastClock.h"
#include "testing/platform/NamedObjectSupport.h"
#include "testing/platform/RealTimeWait.h"
#include "testing/platform/ServerPeer.h"
#include "testing/platform/SteppedClock.h"

namespace {

using platform_tests::Attributes;
using platform_tests::Handle;
using platform_tests::ServerPeer;

// The scanner-power event's security: full access for LocalSystem and the Administrators,
// SYNCHRONIZE for authenticated users.
constexpr char16_t kWaitOnlyForUsers[] = u"D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x00100000;;;AU)";

Handle Event(const char16_t* name, bool manual = true, bool set = false) {
    return Handle(CreateEventW(nullptr, manual, set, name));
}

TEST(NamedEventTest, CreatingAgainOpensTheSameEvent) {
    Handle first = Event(u"Global\\KRN_VID_1234_PID_5678#5&1a2b3c4&0&1_ON");
    ASSERT_TRUE(first);
    EXPECT_EQ(ERROR_SUCCESS, first.Error());
    Handle second = Event(u"Global\\KRN_VID_1234_PID_5678#5&1a2b3c4&0&1_ON");
    ASSERT_TRUE(second);
    EXPECT_EQ(ERROR_ALREADY_EXISTS, second.Error());

    ASSERT_TRUE(SetEvent(second.Get()));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(first.Get(), 0));
    ASSERT_TRUE(ResetEvent(first.Get()));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(second.Get(), 0));
}

TEST(NamedEventTest, NamesAndTheirErrors) {
    Handle local = Event(u"Local\\same");
    Handle global = Event(u"Global\\same");
    ASSERT_TRUE(local && global);
    EXPECT_EQ(ERROR_SUCCESS, global.Error()) << "Global and Local are two namespaces";
    Handle bare = Event(u"same");
    EXPECT_EQ(ERROR_ALREADY_EXISTS, bare.Error()) << "a bare name is the session's";
    Handle cased = Event(u"Local\\SAME");
    EXPECT_EQ(ERROR_SUCCESS, cased.Error()) << "names are case-sensitive";

    // The characters of the button events' names.
    Handle button =
        Event(u"Global\\{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}!Tavro Quillmar 8872!SIMPLEX:F3!2/x");
    ASSERT_TRUE(button);
    Handle opened(
        OpenEventW(EVENT_MODIFY_STATE, FALSE,
                   u"Global\\{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}!Tavro Quillmar 8872!SIMPLEX:F3!2/x"));
    EXPECT_TRUE(opened);

    Handle semaphore(CreateSemaphoreW(nullptr, 1, 1, u"Local\\a semaphore"));
    ASSERT_TRUE(semaphore);
    const std::u16string tooLong = u"Global\\" + std::u16string(MAX_PATH, u'x');
    const struct {
        const char16_t* name;
        DWORD error;
    } cases[] = {
        {u"Local\\missing", ERROR_FILE_NOT_FOUND},     {u"Global\\no\\such\\folder", ERROR_PATH_NOT_FOUND},
        {u"Local\\a semaphore", ERROR_INVALID_HANDLE}, {u"Global\\", ERROR_INVALID_NAME},
        {tooLong.c_str(), ERROR_FILENAME_EXCED_RANGE},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(nullptr, OpenEventW(SYNCHRONIZE, FALSE, c.name));
        EXPECT_EQ(c.error, GetLastError()) << platform::Utf16ToUtf8(c.name);
    }
    SetLastError(0);
    EXPECT_EQ(nullptr, CreateEventW(nullptr, TRUE, FALSE, u"Local\\a semaphore"));
    EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError()) << "a create does not open another kind";
    EXPECT_EQ(nullptr, OpenEventW(SYNCHRONIZE, FALSE, nullptr));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());

    Handle unnamed(CreateEventW(nullptr, TRUE, FALSE, u""));
    EXPECT_TRUE(unnamed) << "an empty name makes an unnamed event";
}

TEST(NamedEventTest, AutoResetSignalGoesToOneWaiter) {
    Handle a = Event(u"Local\\auto", false);
    Handle b = Event(u"Local\\auto", false);
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(SetEvent(a.Get()));
    ASSERT_TRUE(SetEvent(b.Get())) << "setting twice counts once";
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(b.Get(), 0));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(a.Get(), 0));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(b.Get(), 0));

    // Two threads wait on their own handles; one set releases exactly one of them. The clock
    // stands still until both wait, and the other's wait ends only when it is stepped past.
    platform_tests::SteppedClock clock;
    std::atomic<int> woken{0};
    platform_tests::ThreadIdSlot firstThread;
    platform_tests::ThreadIdSlot secondThread;
    auto waiter = [&](HANDLE handle, platform_tests::ThreadIdSlot& slot) {
        slot.Publish();
        if (WaitForSingleObject(handle, 3000) == WAIT_OBJECT_0) {
            ++woken;
        }
    };
    std::thread first(waiter, a.Get(), std::ref(firstThread));
    std::thread second(waiter, b.Get(), std::ref(secondThread));
    EXPECT_TRUE(firstThread.WaitUntilBlocked());
    EXPECT_TRUE(secondThread.WaitUntilBlocked());
    EXPECT_TRUE(SetEvent(a.Get()));
    // Either waiter may be the one released; the other's wait ends at its time-out.
    EXPECT_TRUE(platform_tests::WaitUntil([&] { return woken.load() == 1; }));
    clock.Advance(3001);
    first.join();
    second.join();
    EXPECT_EQ(1, woken.load());
}

TEST(NamedEventTest, WaitsMixNamedAndUnnamedHandles) {
    Handle named = Event(u"Local\\mixed", false);
    Handle unnamed(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    ASSERT_TRUE(named && unnamed);
    const HANDLE both[] = {unnamed.Get(), named.Get()};

    ASSERT_TRUE(SetEvent(named.Get()));
    EXPECT_EQ(WAIT_OBJECT_0 + 1, WaitForMultipleObjects(2, both, FALSE, 0));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(named.Get(), 0)) << "the wait took the auto-reset signal";

    // Wait-all takes both or neither: the named signal is given back while the other is missing.
    ASSERT_TRUE(SetEvent(named.Get()));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForMultipleObjects(2, both, TRUE, 0));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(named.Get(), 0));
    ASSERT_TRUE(SetEvent(named.Get()));
    ASSERT_TRUE(SetEvent(unnamed.Get()));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, both, TRUE, 0));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForMultipleObjects(2, both, FALSE, 0));
}

TEST(NamedEventTest, AccessFollowsTheHandleAndTheList) {
    // A deny entry before an allow entry takes its rights away, for everyone.
    Attributes denyModify(u"D:(D;;0x2;;;WD)(A;;GA;;;WD)");
    Handle created(CreateEventW(&denyModify.value, TRUE, FALSE, u"Local\\guarded"));
    ASSERT_TRUE(created);
    EXPECT_TRUE(SetEvent(created.Get())) << "the creator's handle has all access";

    SetLastError(0);
    EXPECT_EQ(nullptr, OpenEventW(EVENT_MODIFY_STATE, FALSE, u"Local\\guarded"));
    EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
    SetLastError(0);
    EXPECT_EQ(nullptr, CreateEventW(nullptr, TRUE, FALSE, u"Local\\guarded"));
    EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError()) << "a create asks for all access";

    Handle waitOnly(OpenEventW(SYNCHRONIZE, FALSE, u"Local\\guarded"));
    ASSERT_TRUE(waitOnly);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(waitOnly.Get(), 0));
    EXPECT_FALSE(ResetEvent(waitOnly.Get()));
    EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());

    Handle readOnly(OpenEventW(GENERIC_READ, FALSE, u"Local\\guarded"));
    ASSERT_TRUE(readOnly) << "rights nobody denied are granted";
    EXPECT_FALSE(SetEvent(readOnly.Get()));
    EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(readOnly.Get(), 0)) << "no SYNCHRONIZE, no wait";
}

// True once the peer's main thread is asleep in a call other than the read of its next command,
// and seen so twice in a row a moment apart: it has taken the command sent and sits in the wait
// the command asked for. Nothing the peer could print tells that its wait has begun, since it
// prints before the call; the kernel's view of the peer, read from /proc, does.
bool WaitUntilPeerWaits(pid_t peer) {
    int asleepInARow = 0;
    return platform_tests::WaitUntil([&] {
        std::ifstream call("/proc/" + std::to_string(peer) + "/syscall");
        long number = -1;
        // "running" while the thread is not in a call; a call's number while it is asleep in one.
        const bool waits = static_cast<bool>(call >> number) && number != SYS_read;
        asleepInARow = waits ? asleepInARow + 1 : 0;
        return asleepInARow >= 2;
    });
}

TEST(NamedEventTest, AnotherProcessSeesTheSameEvent) {
    platform_tests::FastClock fast(20);
    ServerPeer peer;
    ASSERT_EQ("ok 0", peer.Run("event.create e manual clear - Global\\KRN_shared event"));
    Handle mine = Event(u"Global\\KRN_shared event");
    ASSERT_TRUE(mine);
    EXPECT_EQ(ERROR_ALREADY_EXISTS, mine.Error());

    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(mine.Get(), 0));
    EXPECT_EQ("ok", peer.Run("set e"));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(mine.Get(), 2000));
    ASSERT_TRUE(ResetEvent(mine.Get()));
    EXPECT_EQ("ok 258", peer.Run("wait e 0"));

    // The peer waits while this process sets the event: the set comes once the peer is asleep in
    // its wait, not before.
    peer.Send("wait e 20000");
    ASSERT_TRUE(WaitUntilPeerWaits(peer.Pid()));
    ASSERT_TRUE(SetEvent(mine.Get()));
    EXPECT_EQ("ok 0", peer.Answer());
}

TEST(NamedEventTest, AutoResetSignalGoesToOneProcess) {
    platform_tests::FastClock fast(20);
    ServerPeer peer;
    ASSERT_EQ("ok 0", peer.Run("event.create e auto clear - Local\\one of two"));
    Handle mine = Event(u"Local\\one of two", false);
    ASSERT_TRUE(mine);
    ASSERT_TRUE(SetEvent(mine.Get()));
    EXPECT_EQ("ok 0", peer.Run("wait e 0"));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(mine.Get(), 0));
}

TEST(NamedEventTest, WaitOnlyHolderCannotSignal) {
    KRN_REQUIRE_ROOT();
    Attributes power(kWaitOnlyForUsers);
    Handle service(CreateEventW(&power.value, TRUE, FALSE, u"Global\\KRN_VID_1234&PID_5678_ON"));
    ASSERT_TRUE(service);
    platform_tests::OpenPrefixToOthers();

    ServerPeer user(ServerPeer::Options{platform_tests::kNobody, std::nullopt});
    EXPECT_EQ("fail 5", user.Run("event.create e manual set - Global\\KRN_VID_1234&PID_5678_ON"));
    EXPECT_EQ("fail 5", user.Run("event.open e 100002 Global\\KRN_VID_1234&PID_5678_ON"));
    EXPECT_EQ("ok 0", user.Run("event.open e 100000 Global\\KRN_VID_1234&PID_5678_ON"));
    EXPECT_EQ("fail 5", user.Run("set e"));
    EXPECT_EQ("ok 258", user.Run("wait e 0"));

    // Writing its own descriptor fools only the writer: the event stays as the server has it.
    EXPECT_EQ("ok", user.Run("forge e"));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(service.Get(), 0));

    ASSERT_TRUE(SetEvent(service.Get()));
    EXPECT_EQ("ok 0", user.Run("wait e 0"));
}

TEST(NamedEventTest, EventVanishesWithItsLastHolder) {
    ServerPeer peer;
    ASSERT_EQ("ok 0", peer.Run("event.create e manual set - Local\\held by the peer"));
    {
        Handle opened(OpenEventW(SYNCHRONIZE, FALSE, u"Local\\held by the peer"));
        ASSERT_TRUE(opened);
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(opened.Get(), 0));
    }
    peer.Kill();

    // The server learns of the death when the peer's connection closes, a moment later.
    DWORD error = 0;
    platform_tests::WaitUntil([&] {
        Handle probe(OpenEventW(SYNCHRONIZE, FALSE, u"Local\\held by the peer"));
        error = probe ? ERROR_SUCCESS : GetLastError();
        return error == ERROR_FILE_NOT_FOUND;
    });
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, error);
    Handle fresh = Event(u"Local\\held by the peer");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(ERROR_SUCCESS, fresh.Error());
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(fresh.Get(), 0)) << "nothing signalled is left behind";
}

} // namespace
