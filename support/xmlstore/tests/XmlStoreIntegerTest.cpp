// The store's integers: the leading integer of a text as the run time reads it, clamped at the
// ends of int, and the decimal text written into a checked buffer.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/text/unicode.h"
#include "support/xmlstore/XmlStoreInteger.h"

namespace {

// Checks the two functions that turn text into int and int into text, using tables of cases and no
// store. Reading skips leading white space, takes at most one sign and stops at the first
// character that is no digit. Writing reports by its result whether the text fitted the buffer.
TEST(XmlStoreInteger, ReadsTheLeadingIntegerAsTheRunTimeDoes) {
    const struct {
        const char16_t* text;
        int expected;
    } cases[] = {
        {u"12", 12},
        {u"12abc", 12},
        {u"-5", -5},
        {u"+7", 7},
        {u" \t\r\n42", 42},
        {u"007", 7},
        {u"abc", 0},
        {u"", 0},
        {u"0x10", 0},
        {u"+-3", 0},
        {u"- 3", 0},
        {u"2147483647", INT_MAX},
        {u"-2147483648", INT_MIN},
        {u"2147483648", INT_MAX},
        {u"-2147483649", INT_MIN},
        {u"99999999999999999999999999", INT_MAX},
        {u"-99999999999999999999999999x", INT_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadLeadingInt(c.text), c.expected) << platform::Utf16ToUtf8(c.text);
    }
    // A null text reads as 0, just like a text without digits.
    EXPECT_EQ(ReadLeadingInt(nullptr), 0);
}

TEST(XmlStoreInteger, WritesDecimalTextAndChecksTheBuffer) {
    const struct {
        int value;
        std::u16string expected;
    } cases[] = {{0, u"0"}, {-1, u"-1"}, {305, u"305"}, {INT_MAX, u"2147483647"}, {INT_MIN, u"-2147483648"}};
    for (const auto& c : cases) {
        WCHAR buffer[kXmlStoreIntTextSize];
        ASSERT_TRUE(WriteIntText(c.value, buffer, std::size(buffer)));
        EXPECT_EQ(std::u16string(buffer), c.expected);
    }
    WCHAR small[11] = u"untouched";
    // INT_MIN needs 11 characters and a terminator, 12 in all, so the text is refused and the
    // buffer is emptied.
    EXPECT_FALSE(WriteIntText(INT_MIN, small, std::size(small)));
    EXPECT_EQ(small[0], 0);
    // Ten digits and the terminator fill the 11 places exactly.
    EXPECT_TRUE(WriteIntText(INT_MAX, small, std::size(small)));
    EXPECT_FALSE(WriteIntText(1, small, 0));
}

} // namespace
