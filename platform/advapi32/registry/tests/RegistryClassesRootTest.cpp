// HKEY_CLASSES_ROOT: the user's classes over the machine's, for reading, enumerating, writing and
// deleting, as COM registration and activation use it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/advapi32/registry/registry.h"
#include "platform/text/unicode.h"
#include "testing/platform/RegistrySeed.h"

namespace {

using testing_support::SeedString;

// Exercises the merged view from the outside: keys are seeded directly in the machine's and the
// user's trees, used through HKEY_CLASSES_ROOT, and then read back from each tree to see which
// side was touched. The fixture gives each test a top key named after it, which keeps the tests
// apart, and removes it from both trees afterwards. This prefix serves both trees, since only the
// root handle differs.
constexpr const char16_t* kMachineClasses = u"Software\\Classes\\";

class RegistryClassesRoot : public ::testing::Test {
protected:
    void SetUp() override {
        // A key of its own per test, standing for "CLSID" or "AppID".
        top_ = u"ClassesTest" +
               platform::Utf8ToUtf16(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    // The results are ignored because a tree may hold no such key. Each side is deleted through
    // its own root, so the cleanup does not depend on the view under test.
    void TearDown() override {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, (kMachineClasses + top_).c_str());
        RegDeleteTreeW(HKEY_CURRENT_USER, (kMachineClasses + top_).c_str());
    }

    std::u16string Below(std::u16string_view path) const { return top_ + u"\\" + std::u16string(path); }
    // The same key as Below names, but spelled from the root of one tree: Below is for
    // HKEY_CLASSES_ROOT, Classes for HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER.
    std::u16string Classes(std::u16string_view path) const { return kMachineClasses + Below(path); }

    // Failures come back as marker texts, so one comparison tells a missing key from a key without
    // a default value.
    static std::u16string ReadDefault(HKEY root, const std::u16string& path) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
            return u"<no key>";
        }
        WCHAR text[64] = {};
        // One WCHAR of the zeroed buffer is held back, so the text ends in a zero even if the
        // stored value has none. That leaves 126 bytes; a longer value would read as <no value>.
        DWORD size = sizeof(text) - sizeof(WCHAR);
        const LSTATUS rc =
            RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
        RegCloseKey(key);
        return rc == ERROR_SUCCESS ? std::u16string(text) : u"<no value>";
    }

    std::u16string top_;
};

TEST_F(RegistryClassesRoot, UserKeysHideMachineKeysAndSubkeysMerge) {
    SeedString(HKEY_LOCAL_MACHINE, Classes(u"{A}\\LocalServer32"), u"", u"machine.exe");
    // The lower-case spelling differs from the machine's {A} on purpose: the two must be matched
    // as one key, and the spelling shows which side supplied the name.
    SeedString(HKEY_CURRENT_USER, Classes(u"{a}\\LocalServer32"), u"", u"user.exe");
    SeedString(HKEY_LOCAL_MACHINE, Classes(u"{B}\\LocalServer32"), u"", u"only-machine.exe");
    SeedString(HKEY_CURRENT_USER, Classes(u"{C}\\LocalServer32"), u"", u"only-user.exe");

    EXPECT_EQ(ReadDefault(HKEY_CLASSES_ROOT, Below(u"{A}\\LocalServer32")), u"user.exe");
    EXPECT_EQ(ReadDefault(HKEY_CLASSES_ROOT, Below(u"{B}\\LocalServer32")), u"only-machine.exe");
    EXPECT_EQ(ReadDefault(HKEY_CLASSES_ROOT, Below(u"{C}\\LocalServer32")), u"only-user.exe");

    HKEY top = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, top_.c_str(), 0, KEY_READ, &top), ERROR_SUCCESS);
    std::vector<std::u16string> names;
    WCHAR name[16];
    DWORD length = 16;
    // length is the buffer's capacity going in and the name's length coming out, so it is set back
    // to 16 for each round.
    for (DWORD i = 0;
         RegEnumKeyExW(top, i, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
         ++i, length = 16) {
        names.emplace_back(name, length);
    }
    // The order runs across both sides, and {a} stands once, in the user's spelling.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"{a}", u"{B}", u"{C}"}));
    DWORD subkeys = 0;
    ASSERT_EQ(RegQueryInfoKeyW(top, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    // Four seeded keys make three subkeys, so the count has to come from the merged names and not
    // from adding up the two sides.
    EXPECT_EQ(subkeys, 3u);
    RegCloseKey(top);
}

TEST_F(RegistryClassesRoot, WritesGoToTheMachineUnlessTheKeyIsTheUsers) {
    // The three parents cover the cases of the rule: on the machine's side only, on the user's
    // side only, and on both.
    testing_support::SeedKey(HKEY_LOCAL_MACHINE, Classes(u"AppID"));
    testing_support::SeedKey(HKEY_CURRENT_USER, Classes(u"PerUser"));
    testing_support::SeedKey(HKEY_LOCAL_MACHINE, Classes(u"Both"));
    testing_support::SeedKey(HKEY_CURRENT_USER, Classes(u"Both"));

    for (const char16_t* path : {u"AppID\\{X}", u"PerUser\\{Y}", u"Both\\{Z}"}) {
        HKEY key = nullptr;
        DWORD disposition = 0;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, Below(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &key, &disposition),
                  ERROR_SUCCESS);
        EXPECT_EQ(disposition, DWORD{REG_CREATED_NEW_KEY});
        const auto text = testing_support::TextBytes(u"written");
        // The new key exists on one side only, so its value goes to that same side.
        ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, text.data(), static_cast<DWORD>(text.size())),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    EXPECT_EQ(ReadDefault(HKEY_LOCAL_MACHINE, Classes(u"AppID\\{X}")), u"written");
    EXPECT_EQ(ReadDefault(HKEY_CURRENT_USER, Classes(u"PerUser\\{Y}")), u"written");
    // With the parent on both sides, the new key still goes to the machine.
    EXPECT_EQ(ReadDefault(HKEY_LOCAL_MACHINE, Classes(u"Both\\{Z}")), u"written");

    // A value written through the merged view lands on the user's key when there is one.
    HKEY both = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, Below(u"Both").c_str(), 0, KEY_SET_VALUE, &both),
              ERROR_SUCCESS);
    const auto text = testing_support::TextBytes(u"mine");
    ASSERT_EQ(RegSetValueExW(both, nullptr, 0, REG_SZ, text.data(), static_cast<DWORD>(text.size())),
              ERROR_SUCCESS);
    RegCloseKey(both);
    EXPECT_EQ(ReadDefault(HKEY_CURRENT_USER, Classes(u"Both")), u"mine");
    // The machine's key must stay without a value; otherwise the write would have reached both
    // sides.
    EXPECT_EQ(ReadDefault(HKEY_LOCAL_MACHINE, Classes(u"Both")), u"<no value>");
}

// Housekeeping removes a stale copy's AppID key through the merged view; neither side may survive.
TEST_F(RegistryClassesRoot, DeletingThroughTheViewRemovesBothSides) {
    // The two sides differ in shape: the machine's key holds a value, while the user's has a
    // subkey. Deleting has to cope with both at once.
    SeedString(HKEY_LOCAL_MACHINE, Classes(u"ZH_0003_1.exe"), u"AppID", u"{1}");
    SeedString(HKEY_CURRENT_USER, Classes(u"ZH_0003_1.exe\\Sub"), u"AppID", u"{1}");
    SeedString(HKEY_LOCAL_MACHINE, Classes(u"Plain"), u"", u"x");
    SeedString(HKEY_CURRENT_USER, Classes(u"Plain"), u"", u"y");

    ASSERT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, Below(u"ZH_0003_1.exe").c_str()), ERROR_SUCCESS);
    // RegDeleteKeyW refuses a key with subkeys, so Plain is seeded with values alone.
    ASSERT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, Below(u"Plain").c_str()), ERROR_SUCCESS);
    // Each tree is read by itself, which shows a survivor on either side and tells which one it
    // is.
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        for (const char16_t* path : {u"ZH_0003_1.exe", u"Plain"}) {
            EXPECT_EQ(ReadDefault(root, Classes(path)), u"<no key>");
        }
    }
    HKEY key = nullptr;
    // The view reports a missing key only when neither side has it.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, Below(u"ZH_0003_1.exe").c_str(), 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
}

} // namespace
