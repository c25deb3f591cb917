// Keys: creation and opening, names, enumeration order, protection, deletion and handle rights.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/advapi32/registry/registry.h"
#include "platform/text/unicode.h"
#include "testing/platform/RegistrySeed.h"

namespace {

// Every test works below a key of its own under HKLM\Software, removed afterwards.
class RegistryKeys : public ::testing::Test {
protected:
    // The path ends in the running test's name, so OpenFailures works under
    // Software\KeysTest\OpenFailures and sees no keys of its neighbours. Nothing is created here:
    // the first Create of a test brings the base key into being along with the key it asks for.
    void SetUp() override {
        base_ = u"Software\\KeysTest\\" +
                platform::Utf8ToUtf16(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    // The result is not checked, because a test may have left nothing here:
    // CurrentUserAndLocalMachineAreSeparateTrees creates no key under HKEY_LOCAL_MACHINE at all.
    void TearDown() override { RegDeleteTreeW(HKEY_LOCAL_MACHINE, base_.c_str()); }

    // An empty argument gives the base path without a trailing backslash; anything else is joined
    // to it by exactly one. Leading or doubled backslashes in the argument are kept, and they
    // would make the path a bad one.
    std::u16string Path(std::u16string_view below = {}) const {
        return below.empty() ? base_ : base_ + u"\\" + std::u16string(below);
    }

    // Missing keys along the path are created too, so a single call can make Parent and Child
    // together. A failure is recorded with EXPECT, since ASSERT cannot be used in a function that
    // returns a value; the test then goes on with the handle as the call left it. The caller
    // closes the handle.
    HKEY Create(std::u16string_view below, REGSAM access = KEY_ALL_ACCESS, DWORD* disposition = nullptr) {
        HKEY key = nullptr;
        const std::u16string path = Path(below);
        EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  access, nullptr, &key, disposition),
                  ERROR_SUCCESS);
        return key;
    }

    // The status is handed back unchecked so that a test can expect a failure as well as a
    // success. An empty path opens the base key itself, which must exist by then.
    LSTATUS Open(std::u16string_view below, REGSAM access, HKEY* key) {
        const std::u16string path = Path(below);
        return RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, access, key);
    }

    // Indexes are walked upwards from 0 until a call fails. The end of the list is the one failure
    // accepted; any other, such as a handle without the right to enumerate, fails the test, and
    // the names gathered so far are still returned.
    static std::vector<std::u16string> SubkeyNames(HKEY key) {
        std::vector<std::u16string> names;
        for (DWORD index = 0;; ++index) {
            WCHAR name[256];
            // Reset on each pass, because the call replaces the buffer size with the length of the
            // name it found. The 256 WCHARs hold the longest name that can be created, 255
            // characters, and its terminator.
            DWORD length = 256;
            const LSTATUS rc = RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
            if (rc != ERROR_SUCCESS) {
                EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
                return names;
            }
            names.emplace_back(name, length);
        }
    }

    std::u16string base_;
};

TEST_F(RegistryKeys, NamesAreCaseInsensitiveAndKeepTheirFirstSpelling) {
    DWORD disposition = 0;
    HKEY first = Create(u"Morvaleen\\KRN", KEY_ALL_ACCESS, &disposition);
    EXPECT_EQ(disposition, DWORD{REG_CREATED_NEW_KEY});
    // Both parts of the path are spelled differently here, yet the existing key must be opened and
    // no second one made.
    HKEY again = Create(u"MORVALEEN\\krn", KEY_ALL_ACCESS, &disposition);
    EXPECT_EQ(disposition, DWORD{REG_OPENED_EXISTING_KEY});

    HKEY opened = nullptr;
    // A third spelling, this time with a trailing backslash, which is accepted at the end of a
    // path though not at its start or doubled within it.
    ASSERT_EQ(Open(u"morvaleen\\Krn\\", KEY_READ, &opened), ERROR_SUCCESS);
    HKEY parent = nullptr;
    ASSERT_EQ(Open({}, KEY_READ, &parent), ERROR_SUCCESS);
    // One name comes back, in the spelling of the first creation; the later calls neither added a
    // key nor renamed it.
    EXPECT_EQ(SubkeyNames(parent), std::vector<std::u16string>{u"Morvaleen"});
    // Three of these handles stand for the same key, and each still needs a close of its own.
    for (HKEY key : {first, again, opened, parent}) {
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    }
}

TEST_F(RegistryKeys, EnumeratesSubkeysInUpperCaseOrder) {
    // Sorted as upper case: "_" (0x5F) comes after the letters, which a lower-case sort would not do.
    for (std::u16string_view name : {u"b", u"A_B", u"AAB", u"0010", u"a", u"C", u"0002"}) {
        // The creation order is neither the expected order nor its reverse, so listing by creation
        // could not pass.
        RegCloseKey(Create(name));
    }
    HKEY key = nullptr;
    ASSERT_EQ(Open({}, KEY_READ, &key), ERROR_SUCCESS);
    // "a" counts as "A" and comes before "AAB", of which it is a prefix. "AAB" and "A_B" differ at
    // the second character, 0x41 against 0x5F; in lower case it would be 0x61 against 0x5F and the
    // two would change places.
    EXPECT_EQ(SubkeyNames(key),
              (std::vector<std::u16string>{u"0002", u"0010", u"a", u"AAB", u"A_B", u"b", u"C"}));

    // The buffer size counts the terminator; the answer does not.
    WCHAR name[4] = {u'x', u'x', u'x', u'x'};
    // "AAB" is at index 3 and needs 4 WCHARs. With 3 the call must fail and leave the buffer as it
    // was, not deliver a cut or unterminated name.
    DWORD length = 3;
    EXPECT_EQ(RegEnumKeyExW(key, 3, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    EXPECT_EQ(name[0], u'x');
    length = 4;
    ASSERT_EQ(RegEnumKeyExW(key, 3, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(std::u16string(name), u"AAB");
    RegCloseKey(key);
}

TEST_F(RegistryKeys, OpenFailures) {
    RegCloseKey(Create(u"Present"));
    // The value of the handle is kept after closing, to check a second close here and to serve as
    // a parent in the table below.
    HKEY closed = Create(u"Closed");
    ASSERT_EQ(RegCloseKey(closed), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(closed), ERROR_INVALID_HANDLE);

    struct Case {
        HKEY parent;
        std::u16string path;
        LSTATUS expected;
    };
    // A missing key gives the same answer whether it is the last part of the path or an earlier
    // one. A leading or doubled backslash is an error of the path itself, even though Present
    // exists. A closed or null parent is refused as a handle, also with an empty path.
    const Case cases[] = {
        {HKEY_LOCAL_MACHINE, Path(u"Missing"), ERROR_FILE_NOT_FOUND},
        {HKEY_LOCAL_MACHINE, Path(u"Missing\\Present"), ERROR_FILE_NOT_FOUND},
        {HKEY_LOCAL_MACHINE, u"\\" + Path(u"Present"), ERROR_BAD_PATHNAME},
        {HKEY_LOCAL_MACHINE, base_ + u"\\\\Present", ERROR_BAD_PATHNAME},
        {closed, u"", ERROR_INVALID_HANDLE},
        {nullptr, u"Software", ERROR_INVALID_HANDLE},
    };
    for (const Case& c : cases) {
        // Starts as a value other than null, so the check below proves that a failed open clears
        // the caller's handle.
        HKEY key = reinterpret_cast<HKEY>(1);
        EXPECT_EQ(RegOpenKeyExW(c.parent, c.path.c_str(), 0, KEY_READ, &key), c.expected)
            << platform::Utf16ToUtf8(c.path);
        EXPECT_EQ(key, nullptr);
    }
}

TEST_F(RegistryKeys, CreateChecksOptionsAndNameLength) {
    HKEY key = nullptr;
    const std::u16string path = Path(u"Volatile");
    // The options argument is what differs from calls that succeed: it is 1 here, and 0 or
    // REG_OPTION_NON_VOLATILE elsewhere.
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 1, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_INVALID_PARAMETER);
    // The limit applies to one name between backslashes and not to the path: with the base in
    // front, the accepted path is well over 255 characters long. 255 and 256 sit on either side of
    // the limit.
    const std::u16string longest = Path(std::u16string(255, u'n'));
    const std::u16string tooLong = Path(std::u16string(256, u'n'));
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, tooLong.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_INVALID_PARAMETER);
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, longest.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// The driver-class search skips or stops at a subkey that does not open; enumeration must still list it.
TEST_F(RegistryKeys, ProtectedKeyListsButRefusesOpeningAndDeletion) {
    testing_support::SeedString(HKEY_LOCAL_MACHINE, Path(u"0000"), u"SymbolicName", u"\\\\?\\usb#vid_1234");
    // The protected key lies between two ordinary ones, so a listing that stopped at it would lose
    // "0002" and one that skipped it would come back with two names.
    testing_support::SeedProtectedKey(HKEY_LOCAL_MACHINE, Path(u"0001"));
    testing_support::SeedString(HKEY_LOCAL_MACHINE, Path(u"0001"), u"SymbolicName", u"hidden");
    testing_support::SeedKey(HKEY_LOCAL_MACHINE, Path(u"0002"));

    HKEY classKey = nullptr;
    ASSERT_EQ(Open({}, KEY_READ, &classKey), ERROR_SUCCESS);
    EXPECT_EQ(SubkeyNames(classKey), (std::vector<std::u16string>{u"0000", u"0001", u"0002"}));

    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(classKey, u"0001", 0, KEY_READ, &key), ERROR_ACCESS_DENIED);
    // Creating a key that exists amounts to opening it, so protection refuses this as well; the
    // next call shows that it cannot be passed through to make a key below it.
    EXPECT_EQ(RegCreateKeyExW(classKey, u"0001", 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCreateKeyExW(classKey, u"0001\\New", 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr),
              ERROR_ACCESS_DENIED);
    // "0001" has no subkeys, so this refusal comes from the protection and not from the rule
    // against deleting parents.
    EXPECT_EQ(RegDeleteKeyW(classKey, u"0001"), ERROR_ACCESS_DENIED);

    // A tree holding a protected key is deleted whole or not at all.
    EXPECT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, base_.c_str()), ERROR_ACCESS_DENIED);
    // Had the tree been deleted key by key until the refusal, "0000" would be gone by now and the
    // count would be 2.
    EXPECT_EQ(SubkeyNames(classKey).size(), 3u);
    RegCloseKey(classKey);

    testing_support::SeedKey(HKEY_LOCAL_MACHINE, Path(u"0001")); // unprotect, so TearDown can clean up
}

TEST_F(RegistryKeys, DeleteKeyRefusesParentsAndLeavesHandlesDeleted) {
    HKEY child = Create(u"Parent\\Child");
    const DWORD one = 1;
    // The value gives the old key something that the new key of the same path will lack, which the
    // query further down depends on.
    ASSERT_EQ(RegSetValueExW(child, u"V", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
              ERROR_SUCCESS);

    // Parent still has a subkey, and this call deletes a single key, not a tree. Child then goes
    // under another spelling, and a second attempt finds nothing.
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, Path(u"Parent").c_str()), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, Path(u"parent\\CHILD").c_str()), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, Path(u"Parent\\Child").c_str()), ERROR_FILE_NOT_FOUND);

    // A new key of the same path is another key: the old handle stays deleted.
    RegCloseKey(Create(u"Parent\\Child"));
    DWORD size = 4;
    DWORD value = 0;
    // The new Child has no value "V". A handle that followed the path would answer
    // ERROR_FILE_NOT_FOUND; ERROR_KEY_DELETED shows that it is bound to the key it was opened on.
    EXPECT_EQ(RegQueryValueExW(child, u"V", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_KEY_DELETED);
    EXPECT_EQ(RegSetValueExW(child, u"V", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
              ERROR_KEY_DELETED);
    HKEY below = nullptr;
    EXPECT_EQ(RegCreateKeyExW(child, u"Below", 0, nullptr, 0, KEY_READ, nullptr, &below, nullptr),
              ERROR_KEY_DELETED);
    // A handle to a deleted key is still a valid handle: it has to be closed, and closing it
    // succeeds.
    EXPECT_EQ(RegCloseKey(child), ERROR_SUCCESS);

    // Predefined keys are never deleted.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u""), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryKeys, DeleteTreeRemovesEverythingBelow) {
    HKEY deep = Create(u"Tree\\A\\B");
    RegCloseKey(Create(u"Tree\\C"));
    HKEY tree = Create(u"Tree");
    const BYTE byte = 7;
    ASSERT_EQ(RegSetValueExW(tree, u"Top", 0, REG_BINARY, &byte, 1), ERROR_SUCCESS);

    // Without a subkey the key is emptied and kept.
    ASSERT_EQ(RegDeleteTreeW(tree, nullptr), ERROR_SUCCESS);
    // The handle still works after the call, which shows that the key itself was kept while A and
    // C, and B below A, were removed.
    EXPECT_TRUE(SubkeyNames(tree).empty());
    // Emptying covers the key's own values as well as its subkeys.
    EXPECT_EQ(RegQueryValueExW(tree, u"Top", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegSetValueExW(deep, u"X", 0, REG_BINARY, &byte, 1), ERROR_KEY_DELETED);

    // With a subkey named, that key goes too, so the handle that outlived the first call now
    // reports a deleted key.
    ASSERT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, Path(u"Tree").c_str()), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(tree, u"X", 0, REG_BINARY, &byte, 1), ERROR_KEY_DELETED);
    EXPECT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, Path(u"Tree").c_str()), ERROR_FILE_NOT_FOUND);
    RegCloseKey(tree);
    RegCloseKey(deep);
}

TEST_F(RegistryKeys, HandlesKeepToTheirRights) {
    RegCloseKey(Create(u"Rights\\Existing"));
    HKEY reader = nullptr;
    ASSERT_EQ(Open(u"Rights", KEY_READ | KEY_WOW64_64KEY, &reader), ERROR_SUCCESS);
    const DWORD one = 1;
    // KEY_READ holds neither the right to set values nor the right to create subkeys, so this call
    // and the next are refused although the process itself may write here.
    EXPECT_EQ(RegSetValueExW(reader, u"V", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
              ERROR_ACCESS_DENIED);
    HKEY sub = nullptr;
    EXPECT_EQ(RegCreateKeyExW(reader, u"New", 0, nullptr, 0, KEY_READ, nullptr, &sub, nullptr),
              ERROR_ACCESS_DENIED);
    // Opening an existing subkey creates nothing, so needs no right to create.
    ASSERT_EQ(RegCreateKeyExW(reader, u"Existing", 0, nullptr, 0, KEY_READ, nullptr, &sub, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(sub);

    // Both registry views are one tree.
    HKEY writer = nullptr;
    // Opened through the other view flag and with the right to set values alone. Its write is
    // later read through reader, which proves the single tree, and its own query and enumeration
    // are refused: writing does not imply reading.
    ASSERT_EQ(Open(u"Rights", KEY_SET_VALUE | KEY_WOW64_32KEY, &writer), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(writer, u"V", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
              ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(writer, u"V", nullptr, nullptr, nullptr, nullptr), ERROR_ACCESS_DENIED);
    WCHAR name[8];
    DWORD length = 8;
    EXPECT_EQ(RegEnumKeyExW(writer, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_ACCESS_DENIED);
    DWORD size = 0;
    // Without a data buffer the call reports the size alone, here the 4 bytes of the DWORD that
    // writer stored.
    EXPECT_EQ(RegQueryValueExW(reader, u"V", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 4u);
    RegCloseKey(writer);
    RegCloseKey(reader);
}

TEST_F(RegistryKeys, CurrentUserAndLocalMachineAreSeparateTrees) {
    const std::u16string path = Path(u"FWUpdater");
    HKEY user = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &user,
                              nullptr),
              ERROR_SUCCESS);
    HKEY machine = nullptr;
    // The same path was just created under the other root; finding it here would mean that the two
    // roots share keys.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &machine), ERROR_FILE_NOT_FOUND);
    RegCloseKey(user);
    // TearDown clears HKEY_LOCAL_MACHINE alone, so the tree made under the user's root has to be
    // removed by the test.
    EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, base_.c_str()), ERROR_SUCCESS);
}

} // namespace
