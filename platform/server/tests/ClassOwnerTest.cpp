// A local COM class is served only by the account that registered it (or root): another user
// cannot pose as a machine-wide server while it is stopped.
#include <gtest/gtest.h>

#include <string>

#include "platform/advapi32/registry/registry.h"
#include "platform/kernel32/sync/events.h"
#include "testing/platform/NamedObjectSupport.h"
#include "testing/platform/ServerPeer.h"

namespace {

using platform_tests::ServerPeer;

constexpr char16_t kMachineClass[] = u"CLSID\\{5C0A7E11-0000-4A11-9C00-00000000AA01}\\LocalServer32";
constexpr char kMachineClassId[] = "{5C0A7E11-0000-4A11-9C00-00000000AA01}";
constexpr char kUnregisteredClassId[] = "{5C0A7E11-0000-4A11-9C00-00000000AA02}";

TEST(ClassOwnerTest, OnlyTheRegisteringAccountServesAClass) {
    KRN_REQUIRE_ROOT();
    // The server runs as root, as a machine's does: a user may not start one in a prefix it cannot write.
    HANDLE named = CreateEventW(nullptr, TRUE, FALSE, u"Local\\class owner test");
    ASSERT_NE(nullptr, named);
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CLASSES_ROOT, kMachineClass, 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &key, nullptr));
    RegCloseKey(key);
    platform_tests::OpenPrefixToOthers();

    ServerPeer other(ServerPeer::Options{platform_tests::kNobody, std::nullopt});
    EXPECT_EQ("fail 5", other.Run(std::string("com.register ") + kMachineClassId));
    EXPECT_EQ("ok", other.Run(std::string("com.register ") + kUnregisteredClassId))
        << "a class registered nowhere has nobody to pose as";
    ServerPeer owner;
    EXPECT_EQ("ok", owner.Run(std::string("com.register ") + kMachineClassId));

    RegDeleteTreeW(HKEY_CLASSES_ROOT, u"CLSID\\{5C0A7E11-0000-4A11-9C00-00000000AA01}");
    CloseHandle(named);
}

} // namespace
