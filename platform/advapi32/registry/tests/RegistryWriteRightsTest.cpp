// Who may write: HKEY_LOCAL_MACHINE only an elevated administrator, HKEY_CURRENT_USER its user,
// whatever kind; reading stays open to all.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/advapi32/administrator_kind.h"
#include "platform/advapi32/registry/registry.h"
#include "platform/core/prefix.h"
#include "testing/platform/AdministratorPins.h"

namespace {

using platform::AdministratorKind;
using testing_support::PinLine;
using testing_support::WriteAdministratorPins;

constexpr DWORD kOne = 1;

// The user is pinned as elevated while this one process gets the kind under test, so a refusal
// shows that the process's line prevails over the user's. The pin carries the current process id,
// so it has to be written by the process it is meant for.
void PinThisProcess(AdministratorKind kind) {
    WriteAdministratorPins(PinLine("user", ::getuid(), AdministratorKind::Elevated) +
                           PinLine("process", static_cast<unsigned long>(::getpid()), kind));
}

class RegistryWriteRights : public ::testing::Test {
protected:
    void SetUp() override {
        // Pins count only in a prefix that nobody else may change (another test may have opened it).
        ASSERT_EQ(0, ::chmod(platform::PrefixFolder().c_str(), 0755));
        // These keys are made before any test lowers the kind, since a standard or filtered
        // process could not create them.
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\WriteRights\\Existing", 0,
                                                 nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, u"Value", 0, REG_DWORD,
                                                reinterpret_cast<const BYTE*>(&kOne), sizeof kOne));
        RegCloseKey(key);
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CLASSES_ROOT, u"CLSID\\{WriteRights}", 0, nullptr, 0,
                                                 KEY_ALL_ACCESS, nullptr, &key, nullptr));
        RegCloseKey(key);
    }
    void TearDown() override {
        // Has to come first: the test may have ended while pinned to a lesser kind, and the
        // deletions in the machine's tree would then be refused and leave keys for later tests.
        PinThisProcess(AdministratorKind::Elevated);
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"Software\\WriteRights");
        RegDeleteTreeW(HKEY_CLASSES_ROOT, u"CLSID\\{WriteRights}");
        RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\WriteRights");
    }
};

TEST_F(RegistryWriteRights, OnlyAnElevatedAdministratorWritesTheMachine) {
    // Filtered is tried beside Standard because an administrator who is not elevated must be
    // refused just the same.
    for (const AdministratorKind kind : {AdministratorKind::Standard, AdministratorKind::Filtered}) {
        SCOPED_TRACE(platform::AdministratorKindName(kind));
        PinThisProcess(kind);
        HKEY key = nullptr;
        EXPECT_EQ(ERROR_ACCESS_DENIED, RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\WriteRights\\New", 0,
                                                       nullptr, 0, KEY_READ, nullptr, &key, nullptr));
        // Asking for the right to write is enough to be refused at opening, before any write is
        // tried.
        EXPECT_EQ(ERROR_ACCESS_DENIED, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\WriteRights\\Existing",
                                                     0, KEY_SET_VALUE, &key));
        // A predefined root is not opened first, so here the write itself has to be checked.
        EXPECT_EQ(ERROR_ACCESS_DENIED, RegSetValueExW(HKEY_LOCAL_MACHINE, u"Dropped", 0, REG_DWORD,
                                                      reinterpret_cast<const BYTE*>(&kOne), sizeof kOne));
        // The tree exists and would otherwise be deleted; the later read of Existing in this same
        // round shows that it survived.
        EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"Software\\WriteRights"));
        // Through the merged classes view a write that lands in the machine's tree is refused too.
        ASSERT_EQ(ERROR_SUCCESS,
                  RegOpenKeyExW(HKEY_CLASSES_ROOT, u"CLSID\\{WriteRights}", 0, KEY_ALL_ACCESS, &key));
        // The handle was granted with KEY_ALL_ACCESS, so unlike under HKEY_LOCAL_MACHINE the
        // refusal comes at the write and not at opening.
        EXPECT_EQ(ERROR_ACCESS_DENIED, RegSetValueExW(key, u"AppID", 0, REG_DWORD,
                                                      reinterpret_cast<const BYTE*>(&kOne), sizeof kOne));
        HKEY below = nullptr;
        EXPECT_EQ(ERROR_ACCESS_DENIED,
                  RegCreateKeyExW(key, u"LocalServer32", 0, nullptr, 0, KEY_READ, nullptr, &below, nullptr));
        // Deleting by path from the root is refused as well, which also leaves the key in place
        // for the second round.
        EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyW(HKEY_CLASSES_ROOT, u"CLSID\\{WriteRights}"));
        RegCloseKey(key);

        // Reading is not changed, and the user's own tree stays the user's.
        DWORD value = 0;
        DWORD size = sizeof value;
        // KEY_READ asks for no right to write, so the same key that was refused above opens here,
        // and its value is still the one from SetUp.
        EXPECT_EQ(ERROR_SUCCESS,
                  RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\WriteRights\\Existing", 0, KEY_READ, &key));
        EXPECT_EQ(ERROR_SUCCESS,
                  RegQueryValueExW(key, u"Value", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size));
        EXPECT_EQ(kOne, value);
        RegCloseKey(key);
        EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\WriteRights\\Mine", 0,
                                                 nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
        EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(key, u"Value", 0, REG_DWORD,
                                                reinterpret_cast<const BYTE*>(&kOne), sizeof kOne));
        RegCloseKey(key);
        // Removed within the loop so that the second kind, too, has to create the key instead of
        // finding it.
        EXPECT_EQ(ERROR_SUCCESS, RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\WriteRights"));
    }

    PinThisProcess(AdministratorKind::Elevated);
    HKEY key = nullptr;
    // The same path was refused in both rounds; success now shows that the kind alone made the
    // difference. TearDown removes the key.
    EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\WriteRights\\New", 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr));
    RegCloseKey(key);
}

} // namespace
