// Named semaphores: the maximum count across handles and processes, waits that time out while
// another process holds the count, and the open-or-create of the driver's exclusive-use
// semaphore by a user whom its security lets only wait and release.
#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/kernel32/sync/events.h"
#include "platform/kernel32/sync/semaphores.h"
#include "platform/kernel32/sync/waits.h"
#include "platform/winapi/errors.h"
#include "testing/platform/FastClock.h"
#include "testing/platform/NamedObjectSupport.h"
#include "testing/platform/ServerPeer.h"

namespace {

using platform_tests::Attributes;
using platform_tests::Handle;
using platform_tests::ServerPeer;

// The exclusive-use semaphore's security: full access for LocalSystem and the Administrators,
// SYNCHRONIZE and SEMAPHORE_MODIFY_STATE for authenticated users.
constexpr char16_t kSharedDeviceLock[] = u"D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x00100002;;;AU)";
constexpr char16_t kDeviceLockName[] = u"Global\\QL8872LLD_5&1a2b3c4&0&1";

Handle Semaphore(const char16_t* name, LONG initial, LONG maximum) {
    return Handle(CreateSemaphoreW(nullptr, initial, maximum, name));
}

TEST(NamedSemaphoreTest, MaximumCountHoldsAcrossHandles) {
    Handle first = Semaphore(u"Local\\counted", 1, 2);
    Handle second = Semaphore(u"Local\\counted", 0, 9);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(ERROR_ALREADY_EXISTS, second.Error()) << "the existing counts stay";

    LONG previous = -1;
    ASSERT_TRUE(ReleaseSemaphore(second.Get(), 1, &previous));
    EXPECT_EQ(1, previous);
    EXPECT_FALSE(ReleaseSemaphore(first.Get(), 1, &previous));
    EXPECT_EQ(ERROR_TOO_MANY_POSTS, GetLastError());
    EXPECT_FALSE(ReleaseSemaphore(first.Get(), 0, nullptr));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());

    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(first.Get(), 0));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(second.Get(), 0));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(first.Get(), 0));
    ASSERT_TRUE(ReleaseSemaphore(first.Get(), 2, &previous));
    EXPECT_EQ(0, previous);

    EXPECT_EQ(nullptr, CreateSemaphoreW(nullptr, 2, 1, u"Local\\bad counts"));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
    EXPECT_EQ(nullptr, OpenSemaphoreW(SYNCHRONIZE, FALSE, u"Local\\no such semaphore"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
}

TEST(NamedSemaphoreTest, WaitForAllGivesBackWhatItTook) {
    // Two handles of one semaphore with one count: a wait for both takes the count through the
    // first, cannot through the second, and must give the first back.
    Handle first = Semaphore(u"Local\\one count", 1, 1);
    Handle second = Semaphore(u"Local\\one count", 1, 1);
    ASSERT_TRUE(first && second);
    const HANDLE both[] = {first.Get(), second.Get()};
    EXPECT_EQ(WAIT_TIMEOUT, WaitForMultipleObjects(2, both, TRUE, 0));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(second.Get(), 0));

    Handle event(CreateEventW(nullptr, FALSE, TRUE, u"Local\\auto, set"));
    Handle again(CreateEventW(nullptr, FALSE, FALSE, u"Local\\auto, set"));
    const HANDLE events[] = {event.Get(), again.Get()};
    EXPECT_EQ(WAIT_TIMEOUT, WaitForMultipleObjects(2, events, TRUE, 0));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(again.Get(), 0));
}

TEST(NamedSemaphoreTest, WaitTimesOutWhileAnotherProcessHoldsTheCount) {
    platform_tests::FastClock fast(20);
    ServerPeer peer;
    ASSERT_EQ("ok 0", peer.Run("sem.create s 1 1 - Global\\QL8872LLD_busy"));
    ASSERT_EQ("ok 0", peer.Run("wait s 0"));

    Handle mine = Semaphore(u"Global\\QL8872LLD_busy", 1, 1);
    ASSERT_TRUE(mine);
    EXPECT_EQ(ERROR_ALREADY_EXISTS, mine.Error());
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(mine.Get(), 2000));
    EXPECT_EQ("fail 298", peer.Run("release s 2")) << "the maximum holds in every process";

    peer.Send("release s 1");
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(mine.Get(), 20000));
    EXPECT_EQ("ok 0", peer.Answer());
    EXPECT_EQ("ok 258", peer.Run("wait s 0"));
    ASSERT_TRUE(ReleaseSemaphore(mine.Get(), 1, nullptr));
    EXPECT_EQ("ok 0", peer.Run("wait s 0"));
}

TEST(NamedSemaphoreTest, UserOpensTheDeviceLockThatTheServiceCreated) {
    KRN_REQUIRE_ROOT();
    Attributes security(kSharedDeviceLock);
    Handle service(CreateSemaphoreW(&security.value, 1, 1, kDeviceLockName));
    ASSERT_TRUE(service);
    platform_tests::OpenPrefixToOthers();

    ServerPeer user(ServerPeer::Options{platform_tests::kNobody, std::nullopt});
    // Open first; create when missing; open again when the create is refused.
    EXPECT_EQ("ok 0", user.Run("sem.open s 100002 Global\\QL8872LLD_5&1a2b3c4&0&1"));
    EXPECT_EQ("fail 5", user.Run("sem.create t 1 1 - Global\\QL8872LLD_5&1a2b3c4&0&1"));
    EXPECT_EQ("ok 0", user.Run("wait s 0"));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(service.Get(), 0)) << "the user holds the device";
    EXPECT_EQ("ok 0", user.Run("release s 1"));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(service.Get(), 0));
}

} // namespace
