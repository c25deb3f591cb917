// The text helpers: ASCII case folding, 32-bit decimal and hexadecimal numbers, and trimming.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/text/text_helpers.h"

namespace {

using platform::ParseNumber32;

// The characters next to the letters are where a fold that is off by one goes wrong.
TEST(TextHelpers, CaseFoldsAsciiLettersAlone) {
    // '@' and '[' stand just outside A to Z, '`' and '{' just outside a to z. U+00C9 has a
    // lowercase form but must stay, as it is not ASCII.
    EXPECT_EQ(platform::FoldCase(std::u16string_view(u"@AZ[`az{\u00C9")), u"@az[`az{\u00C9");
    EXPECT_EQ(platform::UpperCase(u'`'), u'`');
    EXPECT_EQ(platform::UpperCase(u'{'), u'{');
    EXPECT_EQ(platform::UpperCase(u'q'), u'Q');
    EXPECT_EQ(platform::UpperCase('@'), '@');
    EXPECT_EQ(platform::FoldCase('['), '[');
    EXPECT_EQ(platform::FoldCase('Z'), 'z');

    EXPECT_TRUE(platform::StartsWithNoCase(u"usb\\VID_1234", u"USB\\"));
    // An empty prefix matches any text, while a text shorter than the prefix does not match.
    EXPECT_TRUE(platform::StartsWithNoCase(u"USB", u""));
    EXPECT_FALSE(platform::StartsWithNoCase(u"US", u"USB"));
    EXPECT_FALSE(platform::StartsWithNoCase(u"USB_", u"USB["));
    EXPECT_TRUE(platform::EqualsNoCase(std::string_view("Cp1252"), std::string_view("CP1252")));
    // '@' (0x40) and '`' (0x60) differ by the same 0x20 as the two cases of a letter, so a fold
    // that skips the letter check would call them equal.
    EXPECT_FALSE(platform::EqualsNoCase(std::string_view("a@"), std::string_view("a`")));
}

// The limit is on the value, not the digit count: sixteen hexadecimal digits pass when the leading
// ones are zeros. A leading zero does not mean octal, so "0042" is 42. Twenty nines exceed even 64
// bits, which catches a sum that wraps.
TEST(TextHelpers, ParsesDecimalAndHexadecimalNumbersOf32Bits) {
    const struct {
        std::u16string_view text;
        std::optional<std::uint32_t> number;
    } cases[] = {
        {u"0", 0u},
        {u"0042", 42u},
        {u"4294967295", 0xFFFFFFFFu},
        {u"4294967296", std::nullopt},
        {u"99999999999999999999", std::nullopt},
        {u"0x1f", 0x1Fu},
        {u"0XFFFFFFFF", 0xFFFFFFFFu},
        {u"0x0000000000100002", 0x100002u},
        {u"0x100000000", std::nullopt},
        {u"0x", std::nullopt},
        {u"", std::nullopt},
        {u"1f", std::nullopt},
        {u"0x1g", std::nullopt},
        {u"-1", std::nullopt},
        {u" 1", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseNumber32(c.text), c.number) << std::string(c.text.begin(), c.text.end());
    }
}

TEST(TextHelpers, TrimsOnlyTheGivenCharactersAtTheEnds) {
    EXPECT_EQ(platform::Trim(u" \tkey = value\t "), u"key = value");
    EXPECT_EQ(platform::Trim(u" \t \t"), u"");
    EXPECT_EQ(platform::Trim(u""), u"");
    // The second argument replaces the default set of blanks, so the quotes go too.
    EXPECT_EQ(platform::Trim(u"\"C:\\Tools\" ", u" \""), u"C:\\Tools");
    EXPECT_EQ(platform::Trim(std::string_view("\r\n text \n"), " \r\n"), "text");
    // Leading blanks stay, since TrimEnd works on the end alone.
    EXPECT_EQ(platform::TrimEnd(u" \tvalue \t"), u" \tvalue");
    EXPECT_EQ(platform::TrimEnd(u"  "), u"");
}

} // namespace
