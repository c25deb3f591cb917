// The ANSI code page and UTF-8 conversions: round trips, unmappable characters, the buffer protocol, bad
// arguments, a double-byte set, and the configured set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "platform/kernel32/codepage.h"
#include "platform/text/charset.h"
#include "platform/winapi/errors.h"

namespace {

// These tests assume the default ANSI set; a run with KRN_CODEPAGE set skips them.
class AnsiCodePage : public ::testing::Test {
protected:
    // A skip in SetUp also keeps the test body from running. An empty variable counts as not set,
    // just as ChooseAnsiCharset treats an empty name.
    void SetUp() override {
        const char* configured = std::getenv("KRN_CODEPAGE");
        if (configured != nullptr && *configured != 0) {
            GTEST_SKIP() << "KRN_CODEPAGE is set";
        }
    }

    // Converts in two calls, as Windows callers do: the first asks for the size, the second must
    // write exactly that many bytes. The text must not be empty, because a length of 0 is refused
    // as an invalid argument. usedDefault goes to both calls, so the caller sees what the second
    // one stored.
    static std::string ToAnsi(std::u16string_view text, BOOL* usedDefault = nullptr,
                              const char* defaultChar = nullptr) {
        const int length = static_cast<int>(text.size());
        const int needed =
            WideCharToMultiByte(CP_ACP, 0, text.data(), length, nullptr, 0, defaultChar, usedDefault);
        std::string bytes(static_cast<std::size_t>(needed), '\0');
        EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text.data(), length, bytes.data(), needed, defaultChar,
                                      usedDefault),
                  needed);
        return bytes;
    }

    // The same two calls in the other direction. The default here is CP_THREAD_ACP while ToAnsi
    // passes CP_ACP, so a round trip also shows that both names lead to the same set.
    static std::u16string FromAnsi(std::string_view bytes, UINT codePage = CP_THREAD_ACP) {
        const int length = static_cast<int>(bytes.size());
        const int needed = MultiByteToWideChar(codePage, 0, bytes.data(), length, nullptr, 0);
        std::u16string text(static_cast<std::size_t>(needed), u'\0');
        EXPECT_EQ(MultiByteToWideChar(codePage, 0, bytes.data(), length, text.data(), needed), needed);
        return text;
    }
};

TEST_F(AnsiCodePage, IsWindows1252ByDefault) {
    EXPECT_EQ(GetACP(), 1252u);
    EXPECT_EQ(ToAnsi(u"\u20ac caf\u00e9 \u2019"), "\x80 caf\xE9 \x92");
    EXPECT_EQ(FromAnsi("\x80 caf\xE9 \x92"), u"\u20ac caf\u00e9 \u2019");
    EXPECT_EQ(FromAnsi("\xE9", 1252), u"\u00e9");
    EXPECT_EQ(platform::WideToCodePage(u"\u00c4\u20ac"), "\xC4\x80");
    EXPECT_EQ(platform::CodePageToWide("\xC4\x80"), u"\u00c4\u20ac");
}

TEST_F(AnsiCodePage, UndefinedBytesRoundTripAsControlCharacters) {
    // Windows-1252 assigns no character to these five bytes. Each decodes to the control character
    // of the same value, so no byte is lost on the way back.
    EXPECT_EQ(FromAnsi("\x81\x8D\x8F\x90\x9D"), u"\u0081\u008d\u008f\u0090\u009d");
    // Starts as TRUE so that the check below proves the call cleared it.
    BOOL usedDefault = TRUE;
    EXPECT_EQ(ToAnsi(u"\u0081\u009d", &usedDefault), "\x81\x9D");
    EXPECT_FALSE(usedDefault);
    // Even the strict flag accepts such a byte: the size query answers one character instead of
    // failing.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, "\x81", 1, nullptr, 0), 1);
}

TEST_F(AnsiCodePage, UnmappableCharactersBecomeTheDefaultCharacter) {
    BOOL usedDefault = FALSE;
    EXPECT_EQ(ToAnsi(u"a\u65e5\U0001F600b", &usedDefault), "a??b");
    EXPECT_TRUE(usedDefault);
    EXPECT_EQ(ToAnsi(u"\u65e5", nullptr, "*"), "*");
    EXPECT_EQ(ToAnsi(u"lone \xD800 high"), "lone ? high");
    // usedDefault is still TRUE from the first call, so this also shows that a conversion without
    // replacements resets it.
    EXPECT_EQ(ToAnsi(u"plain", &usedDefault), "plain");
    EXPECT_FALSE(usedDefault);
    EXPECT_EQ(platform::WideToCodePage(u"\u0100x"), "?x");
}

TEST_F(AnsiCodePage, WindowsBufferProtocol) {
    // -1 counts and writes the terminator; an explicit length writes none.
    char bytes[8] = "#######";
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"abc", -1, nullptr, 0, nullptr, nullptr), 4);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"abc", -1, bytes, 8, nullptr, nullptr), 4);
    EXPECT_STREQ(bytes, "abc");
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"xy", 2, bytes, 8, nullptr, nullptr), 2);
    // Only two bytes were written over the earlier abc, so its c and its terminator are still
    // there and the string reads xyc.
    EXPECT_STREQ(bytes, "xyc");

    // Too small: nothing written, ERROR_INSUFFICIENT_BUFFER.
    char small[3] = {'!', '!', '!'};
    SetLastError(0);
    // Three characters and the terminator need 4 bytes, one more than the buffer has.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"abc", -1, small, 3, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::string(small, 3), "!!!");

    WCHAR wide[4] = {u'#', u'#', u'#', u'#'};
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "ab", -1, nullptr, 0), 3);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "ab", -1, wide, 4), 3);
    // Two characters and the terminator fill three places; the fourth keeps its # and shows that
    // nothing is written past the returned count.
    EXPECT_EQ(std::u16string(wide, 4), std::u16string(u"ab\0#", 4));
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abcd", 4, wide, 3), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(CodePage, RejectsInvalidArguments) {
    char bytes[4];
    WCHAR wide[4];
    BOOL used = FALSE;
    // Each entry spoils one thing in an otherwise valid call, so a failure points at that check.
    // The two UTF-8 entries are there because a default character and a used flag are accepted for
    // the ANSI page but refused for CP_UTF8.
    const struct {
        const char* what;
        std::function<int()> call;
    } calls[] = {
        {"null source",
         [&] { return WideCharToMultiByte(CP_ACP, 0, nullptr, -1, bytes, 4, nullptr, nullptr); }},
        {"empty source", [&] { return WideCharToMultiByte(CP_ACP, 0, u"a", 0, bytes, 4, nullptr, nullptr); }},
        {"length below -1",
         [&] { return WideCharToMultiByte(CP_ACP, 0, u"a", -2, bytes, 4, nullptr, nullptr); }},
        {"null destination",
         [&] { return WideCharToMultiByte(CP_ACP, 0, u"a", 1, nullptr, 4, nullptr, nullptr); }},
        {"negative size",
         [&] { return WideCharToMultiByte(CP_ACP, 0, u"a", 1, bytes, -1, nullptr, nullptr); }},
        {"unknown code page",
         [&] { return WideCharToMultiByte(12345, 0, u"a", 1, bytes, 4, nullptr, nullptr); }},
        {"UTF-8 with default",
         [&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, bytes, 4, "?", nullptr); }},
        {"UTF-8 with used flag",
         [&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, bytes, 4, nullptr, &used); }},
        {"null narrow source", [&] { return MultiByteToWideChar(CP_ACP, 0, nullptr, -1, wide, 4); }},
        {"empty narrow source", [&] { return MultiByteToWideChar(CP_ACP, 0, "a", 0, wide, 4); }},
        {"null wide destination", [&] { return MultiByteToWideChar(CP_ACP, 0, "a", 1, nullptr, 4); }},
        {"unknown narrow code page", [&] { return MultiByteToWideChar(12345, 0, "a", 1, wide, 4); }},
    };
    for (const auto& entry : calls) {
        // Cleared for each entry, or the error left by the previous one would satisfy the check.
        SetLastError(0);
        EXPECT_EQ(entry.call(), 0) << entry.what;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << entry.what;
    }
}

TEST(CodePage, Utf8) {
    char bytes[16] = {};
    // Two bytes for U+00E9, four for U+1F600 and one for the terminator make 7.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00e9\U0001F600", -1, bytes, 16, nullptr, nullptr), 7);
    EXPECT_STREQ(bytes, "\xC3\xA9\xF0\x9F\x98\x80");
    // A lone surrogate cannot be encoded and becomes U+FFFD.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\xDC00x", 2, bytes, 16, nullptr, nullptr), 4);
    // U+FFFD takes three bytes in UTF-8, which with the x makes the 4 returned above.
    EXPECT_EQ(std::string(bytes, 4), "\xEF\xBF\xBDx");

    WCHAR wide[8] = {};
    // Four bytes make one character but two UTF-16 units, and the count is in units.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xF0\x9F\x98\x80", 4, wide, 8), 2);
    EXPECT_EQ(std::u16string(wide, 2), u"\U0001F600");
    // Invalid bytes, an encoded surrogate and a cut sequence each become U+FFFD, unless the caller
    // asks to fail.
    const char* bad = "a\xFF"
                      "b\xED\xA0\x80"
                      "c\xE2\x82";
    // The literal is split before b and c because both are hex digits and would otherwise be read
    // as part of the escape in front of them.
    const int length = static_cast<int>(std::string_view(bad).size());
    const int count = MultiByteToWideChar(CP_UTF8, 0, bad, length, wide, 8);
    // Must stop the test on failure: with a count of 0 the string would be empty and back()
    // undefined. How many U+FFFD the surrogate and the cut sequence produce is left open; the
    // checks below look only at the start, the end and the surviving c.
    ASSERT_GE(count, 5);
    const std::u16string decoded(wide, static_cast<std::size_t>(count));
    EXPECT_EQ(decoded.substr(0, 3), u"a\ufffdb");
    EXPECT_EQ(decoded.back(), u'\ufffd');
    EXPECT_NE(decoded.find(u'c'), std::u16string::npos);
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bad, length, wide, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

TEST(Charset, DoubleByteSet) {
    const std::optional<platform::Charset> sjis = platform::Charset::Open("CP932");
    ASSERT_TRUE(sjis.has_value());
    EXPECT_EQ(sjis->CodePage(), 932u);
    EXPECT_EQ(sjis->Encode(u"A\u65e5\u672c").bytes, "A\x93\xFA\x96\x7B");
    EXPECT_EQ(sjis->Decode("A\x93\xFA\x96\x7B").text, u"A\u65e5\u672c");
    // A lead byte without its trail byte at the end is one bad character.
    const platform::Charset::Decoded cut = sjis->Decode("A\x93");
    EXPECT_EQ(cut.text, u"A\ufffd");
    EXPECT_TRUE(cut.invalid);
    // A single byte 0x80 decodes to the control character of the same value, like the undefined
    // bytes of Windows-1252.
    EXPECT_EQ(sjis->Decode("\x80").text, u"\u0080");
}

// Converters are kept from one call to the next: a call that ends inside a shifted state, or
// after many other sets were used, leaves nothing behind for the next.
TEST(Charset, EachCallStartsInTheInitialState) {
    const std::optional<platform::Charset> jis = platform::Charset::Open("ISO-2022-JP");
    ASSERT_TRUE(jis.has_value());
    // ESC $ B switches to the double-byte set, where the bytes 0! are the one character U+4E9C. No
    // ESC ( B follows, so the input ends while still shifted.
    EXPECT_EQ(jis->Decode("x\x1b$B0!").text, u"x\u4e9c"); // ends in the double-byte set
    // The same two bytes again, now without an escape. They come out as ASCII only if the shift of
    // the previous call is gone, so this line must directly follow it.
    EXPECT_EQ(jis->Decode("0!").text, u"0!");
    // Encoding closes with ESC ( B, which returns to ASCII, so the bytes can be joined to other
    // text.
    EXPECT_EQ(jis->Encode(u"\u4e9c").bytes, "\x1b$B0!\x1b(B");
    EXPECT_EQ(jis->Encode(u"0!").bytes, "0!");

    const char* const names[] = {"CP1250", "CP1251", "CP1252", "CP1253", "CP1254",
                                 "CP1255", "CP1256", "CP1257", "CP1258", "CP932"};
    // The second round opens every set again after all the others were used. The ISO-2022-JP
    // object stays open throughout and is checked after each round.
    for (int round = 0; round < 2; ++round) {
        for (const char* name : names) {
            const std::optional<platform::Charset> charset = platform::Charset::Open(name);
            ASSERT_TRUE(charset.has_value()) << name;
            EXPECT_EQ(charset->Decode("Az").text, u"Az") << name;
            EXPECT_EQ(charset->Encode(u"Az").bytes, "Az") << name;
        }
        EXPECT_EQ(jis->Decode("0!").text, u"0!");
    }
}

TEST(Charset, CodePageNumbersAndTheConfiguredSet) {
    // Names are accepted in either letter case. A code page of 0 means that the set opens and can
    // convert but reports no Windows number, as for the last two entries.
    const struct {
        const char* name;
        UINT codePage;
    } names[] = {
        {"WINDOWS-1251", 1251}, {"cp1250", 1250}, {"IBM437", 437},    {"ISO-8859-2", 28592},
        {"UTF-8", 65001},       {"EUC-JP", 0},    {"WINDOWS-31J", 0},
    };
    for (const auto& entry : names) {
        const std::optional<platform::Charset> charset = platform::Charset::Open(entry.name);
        ASSERT_TRUE(charset.has_value()) << entry.name;
        EXPECT_EQ(charset->CodePage(), entry.codePage) << entry.name;
    }
    EXPECT_FALSE(platform::Charset::Open("NO-SUCH-SET").has_value());

    // The name is passed in, so these checks do not depend on KRN_CODEPAGE. A null, empty or
    // unknown name falls back to 1252 instead of failing.
    EXPECT_EQ(platform::ChooseAnsiCharset("CP1251").CodePage(), 1251u);
    EXPECT_EQ(platform::ChooseAnsiCharset(nullptr).CodePage(), 1252u);
    EXPECT_EQ(platform::ChooseAnsiCharset("").CodePage(), 1252u);
    EXPECT_EQ(platform::ChooseAnsiCharset("NO-SUCH-SET").CodePage(), 1252u);
    // U+0416 has no place in Windows-1252, so getting 0xC6 shows that the chosen set really
    // converts, beyond reporting its number.
    EXPECT_EQ(platform::ChooseAnsiCharset("CP1251").Encode(u"\u0416").bytes, "\xC6");
}

} // namespace
