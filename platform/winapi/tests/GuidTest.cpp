// The GUID record and its registry text form.
#include <gtest/gtest.h>

#include "platform/text/unicode.h"
#include "platform/winapi/guid.h"

namespace {

constexpr GUID kImagingClass = {0x6BDD1FC6, 0x810F, 0x11D0, {0xBE, 0xC7, 0x08, 0x00, 0x2B, 0xE2, 0x09, 0x2F}};

TEST(GuidTest, ParsesEitherCaseAndFormatsUpperCase) {
    for (const char16_t* text :
         {u"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}", u"{6bdd1fc6-810f-11d0-bec7-08002be2092f}"}) {
        const std::optional<GUID> guid = platform::ParseGuid(text);
        ASSERT_TRUE(guid.has_value());
        EXPECT_TRUE(*guid == kImagingClass);
    }
    EXPECT_EQ(platform::FormatGuid(kImagingClass), u"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}");
    const GUID small = {0x1, 0x2, 0x3, {0, 1, 2, 3, 4, 5, 6, 7}};
    EXPECT_EQ(platform::FormatGuid(small), u"{00000001-0002-0003-0001-020304050607}");
    EXPECT_EQ(platform::ParseGuid(platform::FormatGuid(small)), std::optional<GUID>(small));
}

TEST(GuidTest, RefusesAnythingButTheBracedForm) {
    for (const char16_t* text :
         {u"6BDD1FC6-810F-11D0-BEC7-08002BE2092F", u"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F",
          u"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}x", u"{6BDD1FC6-810F-11D0-BEC708002BE2092F}",
          u"{6BDD1FC6-810F-11D0-BEC7-08002BE2092G}", u"{6BDD1FC6_810F-11D0-BEC7-08002BE2092F}",
          u"{6BDD1FC-6810F-11D0-BEC7-08002BE2092F}", u""}) {
        EXPECT_FALSE(platform::ParseGuid(text).has_value()) << platform::Utf16ToUtf8(text);
    }
}

TEST(GuidTest, EqualityComparesEveryByte) {
    GUID other = kImagingClass;
    EXPECT_TRUE(other == kImagingClass);
    other.Data4[7] ^= 1;
    EXPECT_TRUE(other != kImagingClass);
    other = kImagingClass;
    other.Data3 = 0;
    EXPECT_FALSE(other == kImagingClass);
}

} // namespace
