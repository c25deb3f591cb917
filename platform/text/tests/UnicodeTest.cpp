// UTF conversions: the first lone surrogate and bad UTF-8 sequence found, and ASCII runs converted with what
// stands between them.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "platform/text/unicode.h"

namespace {

using namespace std::string_literals;

constexpr std::size_t kNone = std::u16string_view::npos;

// Only a surrogate that is not half of a pair is found; the conversion replaces exactly those.
TEST(Unicode, FindsTheFirstLoneSurrogate) {
    const struct {
        std::u16string text;
        std::size_t lone;
    } cases[] = {
        {u""s, kNone},
        {u"a\U0001F600b\U0010FFFF"s, kNone},
        {u"\xD800"s, 0},
        {u"ab\xDC00"s, 2},
        {u"\xDC00\xD800"s, 0},
        {u"\U0001F600\xD83D"s, 2},
        {u"\xD83D\xD83D\xDE00"s, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::FindLoneSurrogate(c.text), c.lone) << platform::Utf16ToUtf8(c.text);
        const bool replaced = platform::Utf16ToUtf8(c.text).find("\xEF\xBF\xBD") != std::string::npos;
        EXPECT_EQ(replaced, c.lone != kNone);
    }
}

// A text's own U+FFFD is well-formed; every kind of broken sequence is found at its first byte.
TEST(Unicode, FindsTheFirstInvalidUtf8Sequence) {
    const struct {
        std::string text;
        std::size_t invalid;
    } cases[] = {
        {"", kNone},
        {"a\xEF\xBF\xBD\xF0\x9F\x98\x80z", kNone}, // U+FFFD itself, then a four-byte form
        {"ab\xC0\xAF", 2},                         // overlong
        {"\xED\xA0\x80", 0},                       // a surrogate
        {"x\xF4\x90\x80\x80", 1},                  // past U+10FFFF
        {"ok\xE2\x82", 2},                         // cut short at the end
        {"\xE2(\xA1", 0},                          // a continuation missing
        {"a\x80", 1},                              // a continuation alone
        {"\xF8\x88\x80\x80\x80", 0},               // no UTF-8 lead byte
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::FindInvalidUtf8(c.text), c.invalid) << c.text;
    }
}

// ASCII runs go across whole; the characters between them are converted one by one, wherever the
// run breaks.
TEST(Unicode, ConvertsAsciiRunsAndTheCharactersBetweenThem) {
    const struct {
        std::u16string utf16;
        std::string utf8;
    } cases[] = {
        {u""s, ""},
        {u"<Result>12</Result>"s, "<Result>12</Result>"},
        {u"a\u00E9b"s, "a\xC3\xA9"
                       "b"},
        {u"\u20ACx\U0001F600"s, "\xE2\x82\xAC"
                                "x\xF0\x9F\x98\x80"},
        {u"ab\xD800yz"s, "ab\xEF\xBF\xBDyz"},
        {u"\x7F\x80"s, "\x7F\xC2\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::Utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
        if (platform::FindLoneSurrogate(c.utf16) == std::u16string::npos) {
            EXPECT_EQ(platform::Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
        }
    }
}

// Long runs are tested and copied by words and by blocks: a character that is not ASCII, even one
// whose low byte is (U+0141), is found at any place of a word or a block, and the run on each side
// of it arrives whole.
TEST(Unicode, FindsTheCharacterThatBreaksALongRunAnywhere) {
    const std::u16string ascii = [] {
        std::u16string text;
        for (int i = 0; i < 600; ++i) {
            text += static_cast<char16_t>(u'!' + i % 90);
        }
        return text;
    }();
    for (const std::size_t at : {0, 1, 2, 3, 4, 5, 7, 8, 9, 255, 256, 257, 511, 512, 513, 598, 599}) {
        for (const auto& [unit, utf8] :
             {std::pair{u'\u0141', "\xC5\x81"}, std::pair{u'\u00E9', "\xC3\xA9"}}) {
            std::u16string text = ascii;
            text[at] = unit;
            std::string expected(ascii.begin(), ascii.end());
            expected.replace(at, 1, utf8);
            EXPECT_EQ(platform::Utf16ToUtf8(text), expected) << at;
            EXPECT_EQ(platform::Utf8ToUtf16(expected), text) << at;
        }
    }
}

} // namespace
