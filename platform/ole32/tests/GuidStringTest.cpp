// GUID text: the braced upper-case form written, either case read, malformed text refused, and a
// ProgID looked up in the registry.
#include <gtest/gtest.h>

#include <string>

#include "platform/ole32/guid_strings.h"
#include "platform/ole32/task_memory.h"
#include "testing/platform/RegistrySeed.h"

namespace {

// The first three fields are written as numbers. The eight bytes that follow are written in order,
// the first two as the fourth group and the other six as the last: BE C7 gives BEC7.
constexpr GUID kSample = {0x6BDD1FC6, 0x810F, 0x11D0, {0xBE, 0xC7, 0x08, 0x00, 0x2B, 0xE2, 0x09, 0x2F}};

TEST(GuidStringTest, WritesTheBracedUpperCaseFormAndReadsItBack) {
    WCHAR text[39] = {};
    // The text is 38 characters long: 32 digits, 4 dashes and 2 braces. With the terminator that
    // makes 39, which is both the smallest buffer that works and the value returned.
    ASSERT_EQ(StringFromGUID2(kSample, text, 39), 39);
    EXPECT_EQ(std::u16string(text), u"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}");

    CLSID parsed{};
    ASSERT_EQ(CLSIDFromString(text, &parsed), S_OK);
    EXPECT_TRUE(IsEqualGUID(parsed, kSample));

    LPOLESTR allocated = nullptr;
    ASSERT_EQ(StringFromCLSID(kSample, &allocated), S_OK);
    EXPECT_EQ(std::u16string(allocated), std::u16string(text));
    // StringFromCLSID allocates its result with the task allocator, so it has to be freed through
    // the same one.
    CoTaskMemFree(allocated);
}

// A buffer of 38 lacks room for the terminator. The call must return 0 and write nothing, not even
// a shortened text, which the filler character makes visible.
TEST(GuidStringTest, ShortBufferReceivesNothing) {
    WCHAR text[38];
    std::fill(std::begin(text), std::end(text), u'x');
    EXPECT_EQ(StringFromGUID2(kSample, text, 38), 0);
    EXPECT_EQ(text[0], u'x');
}

TEST(GuidStringTest, ReadsLowerCaseDigits) {
    CLSID parsed{};
    ASSERT_EQ(CLSIDFromString(u"{6bdd1fc6-810f-11d0-bec7-08002be2092f}", &parsed), S_OK);
    EXPECT_EQ(parsed, kSample);
}

// No text is a valid way to name the null class, unlike malformed text. parsed starts as another
// class so that the change can be seen.
TEST(GuidStringTest, NullTextIsTheNullClass) {
    CLSID parsed = kSample;
    EXPECT_EQ(CLSIDFromString(nullptr, &parsed), S_OK);
    EXPECT_EQ(parsed, CLSID_NULL);
    EXPECT_EQ(CLSIDFromString(u"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}", nullptr), E_INVALIDARG);
}

// Text that does not start with a brace is looked up as a ProgID, so the last two entries fail for
// want of a registry key and not for their form. The error is the same.
TEST(GuidStringTest, MalformedTextIsRefused) {
    const char16_t* const malformed[] = {
        u"",
        u"{",
        u"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F",   // no closing brace
        u"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}x", // trailing character
        u"{6BDD1FC6-810F-11D0-BEC7-08002BE2092}",   // short last group
        u"{6BDD1FC6-810F-11D0-BEC708-002BE2092F}",  // dash out of place
        u"{6BDD1FC6-810F-11D0-BEC7-08002BE2092G}",  // not a hexadecimal digit
        u"{ 6BDD1FC6-810F-11D0-BEC7-08002BE2092F}", // blank inside
        u"6BDD1FC6-810F-11D0-BEC7-08002BE2092F",    // no braces, and no ProgID of that name
        u"NoSuch.ProgId",
    };
    for (const char16_t* text : malformed) {
        // Reset for each text, so that the null class found afterwards was written by the failing
        // call.
        CLSID parsed = kSample;
        EXPECT_EQ(CLSIDFromString(text, &parsed), CO_E_CLASSSTRING)
            << std::string(text, text + std::char_traits<char16_t>::length(text));
        EXPECT_EQ(parsed, CLSID_NULL);
    }
}

TEST(GuidStringTest, ProgIdNamesItsClass) {
    testing_support::SeedString(HKEY_CLASSES_ROOT, u"GuidStringTest.Sample\\CLSID", u"",
                                u"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}");
    // A ProgID key without a CLSID subkey: the name is known but leads to no class, hence
    // REGDB_E_CLASSNOTREG and not the CO_E_CLASSSTRING given for an unknown name.
    testing_support::SeedKey(HKEY_CLASSES_ROOT, u"GuidStringTest.NoClass");

    CLSID parsed{};
    EXPECT_EQ(CLSIDFromString(u"GuidStringTest.Sample", &parsed), S_OK);
    EXPECT_EQ(parsed, kSample);
    EXPECT_EQ(CLSIDFromString(u"GuidStringTest.NoClass", &parsed), REGDB_E_CLASSNOTREG);
}

} // namespace
