// The formatter's directives: integers, flags, precision and width, size prefixes, strings and characters of
// both kinds, "*", floats and pointers, the decimal point, and long texts.
#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdint>
#include <string>

#include "platform/text/format.h"
#include "platform/text/format_spec.h"
#include "platform/winapi/types.h"

namespace {

using platform::FormatNarrow;
using platform::FormatWide;

// Formats literal directives with known arguments and compares the text, or its length where a
// width is capped. Tables of wide results go through ExpectAll, which reports the row that failed
// and carries on with the rest; narrow results and special cases are compared directly. The locale
// test changes a setting of the whole process and has to put it back before it ends.
struct WideCase {
    std::u16string actual;
    std::u16string expected;
};

void ExpectAll(const std::initializer_list<WideCase>& cases) {
    int row = 0;
    for (const WideCase& c : cases) {
        EXPECT_EQ(c.actual, c.expected) << "row " << row;
        ++row;
    }
}

// Adjacent directives must not run into each other: "%07d%d" with 123 and 4 is "0000123" followed
// by "4". INT_MIN is included because its magnitude does not fit an int.
TEST(Format, IntegersAsTheSystemsTextsWriteThem) {
    // The value does not fit a signed 32-bit integer, so it is cast and becomes negative; %08X
    // must still print its 32 bits without sign extension.
    const HRESULT invalidArg = static_cast<HRESULT>(0x80070057);
    ExpectAll({
        {FormatWide(u"0x%08X", 0x1Fu), u"0x0000001F"},
        {FormatWide(u": (0x%8X)", 0x1Fu), u": (0x      1F)"},
        {FormatWide(u"0x%08X", invalidArg), u"0x80070057"},
        {FormatWide(u"%04x", 0xABu), u"00ab"},
        {FormatWide(u"%.4X", 0x2C5u), u"02C5"},
        {FormatWide(u"%02X,%3X|", 5u, 0xAu), u"05,  A|"},
        {FormatWide(u"%07d%d", 123, 4), u"00001234"},
        {FormatWide(u"%d/%02d/%02d %02d:%02d:%02d:%03d ", 2009, 7, 4, 13, 5, 9, 0),
         u"2009/07/04 13:05:09:000 "},
        {FormatWide(u"%d %i %u", INT_MIN, -7, -1), u"-2147483648 -7 4294967295"},
        {FormatWide(u"%x %o", 255u, 8u), u"ff 10"},
    });
}

// Covers flags that cancel each other. '-' beats '0' in "%-06d", and a precision turns zero fill
// off, so "%08.3d" of 42 is "042" behind five spaces. In "%#010x" the 0x counts toward the ten,
// which leaves four zeros before "beef".
TEST(Format, FlagsPrecisionAndWidth) {
    ExpectAll({
        {FormatWide(u"%+d % d %+d", 5, 5, -5), u"+5  5 -5"},
        {FormatWide(u"%#x %#X %#x %#o %#o", 255u, 255u, 0u, 8u, 0u), u"0xff 0XFF 0 010 0"},
        {FormatWide(u"%-6d|%6d|", 42, 42), u"42    |    42|"},
        {FormatWide(u"%-06d|", 42), u"42    |"},
        {FormatWide(u"%06d|%06d", -42, 42), u"-00042|000042"},
        {FormatWide(u"%08.3d|", 42), u"     042|"},
        {FormatWide(u"%+.3d", -7), u"-007"},
        {FormatWide(u"[%.0d][%.0x]", 0, 0u), u"[][]"},
        {FormatWide(u"%#010x", 0xBEEFu), u"0x0000beef"},
    });
}

// The short sizes cut the argument before printing: 65535 as %hd is -1, 65536 + 5 as %hu is 5, and
// 257 as %hhu is 1. The %zu row expects a 64-bit size_t.
TEST(Format, SizePrefixes) {
    const LONG minusOne = -1;
    ExpectAll({
        {FormatWide(u"%ld %lu %lX", minusOne, minusOne, minusOne), u"-1 4294967295 FFFFFFFF"},
        {FormatWide(u"%lld", LLONG_MIN), u"-9223372036854775808"},
        {FormatWide(u"%I64d %I64X", -2LL, 0x123456789ABCDEFULL), u"-2 123456789ABCDEF"},
        {FormatWide(u"%I32X", 0xDEADBEEFu), u"DEADBEEF"},
        {FormatWide(u"%zu %Iu %Id", SIZE_MAX, std::size_t{7}, std::intptr_t{-3}),
         u"18446744073709551615 7 -3"},
        {FormatWide(u"%hd %hu %hhd %hhu", 65535, 65536 + 5, 255, 257), u"-1 5 -1 1"},
    });
}

TEST(Format, StringsAndCharactersOfBothKinds) {
    // The nulls are typed variables so that each directive receives the kind of pointer it reads.
    const WCHAR* noWide = nullptr;
    const char* noNarrow = nullptr;
    ExpectAll({
        {FormatWide(u"%s Entered.", u"CKRNHALScannerBase::raw_LockScanner"),
         u"CKRNHALScannerBase::raw_LockScanner Entered."},
        {FormatWide(u"%S|%hs|%ls|%ws", "caf\xC3\xA9", "n", u"w", u"w"), u"caf\u00e9|n|w|w"},
        {FormatWide(u"%s %S", noWide, noNarrow), u"(null) (null)"},
        {FormatWide(u"[%5s][%-5s][%.2s][%.9s]", u"ab", u"ab", u"abc", u"abc"), u"[   ab][ab   ][ab][abc]"},
        {FormatWide(u"%c%C%lc%hc|%3c", u'\u00e9', 'x', u'y', 'z', u'q'), u"\u00e9xyz|  q"},
        {FormatWide(u"100%% %s", u"done"), u"100% done"},
        {FormatWide(u"%s", u"\U0001F600"), u"\U0001F600"},
    });
    // In a narrow format %S and %C take wide arguments, and their characters come out as UTF-8:
    // two bytes for U+00E9, three for U+20AC.
    EXPECT_EQ(FormatNarrow("%s|%S|%ls|%hs|%c|%C", "n", u"\u00e9", u"w", "h", 'c', u'\u20ac'),
              "n|\xC3\xA9|w|h|c|\xE2\x82\xAC");
    EXPECT_EQ(FormatNarrow("%s %S %-4s|", noNarrow, noWide, "ab"), "(null) (null) ab  |");
}

TEST(Format, PrecisionReadsNoFurtherThanItAllows) {
    // Not terminated: a precision lets the argument be a bare array.
    const WCHAR wide[3] = {u'a', u'b', u'c'};
    const char narrow[3] = {'x', 'y', 'z'};
    EXPECT_EQ(FormatWide(u"%.3s|%.3S", wide, narrow), u"abc|xyz");
    EXPECT_EQ(FormatNarrow("%.3s|%.3S", narrow, wide), "xyz|abc");
    // A precision does not split a character of the output.
    EXPECT_EQ(FormatWide(u"[%.1s][%.2s]", u"\U0001F600", u"\U0001F600"), u"[][\U0001F600]");
    // The precision of a narrow argument counts its bytes: two complete the character, while one
    // leaves half of it, which is dropped.
    EXPECT_EQ(FormatWide(u"[%.2S]", "\xC3\xA9"), u"[\u00e9]");
    EXPECT_EQ(FormatWide(u"[%.1S]", "\xC3\xA9"), u"[]");
}

// A negative width from an argument means left alignment, so -4 with 7 gives "7" and three spaces.
// A negative precision counts as none given, and the whole string is printed.
TEST(Format, StarTakesWidthAndPrecisionFromTheArguments) {
    ExpectAll({
        {FormatWide(u"%*d|%-*d|%*d|", 5, 42, 4, 7, -4, 7), u"   42|7   |7   |"},
        {FormatWide(u"%.*s|%.*s|", 2, u"abcd", -1, u"abcd"), u"ab|abcd|"},
        {FormatWide(u"%*.*X", 6, 4, 0xAu), u"  000A"},
    });
}

// '#' keeps the decimal point that "%.0f" would drop, and %p prints 16 uppercase digits without a
// prefix. A lone '%' or an unfinished "%5" at the end of the text is copied as it stands.
TEST(Format, FloatsPointersAndUnknownDirectives) {
    ExpectAll({
        {FormatWide(u"%#.2f %#.0f %.3f %f", 1.0, 2.0, 3.14159, 0.5), u"1.00 2. 3.142 0.500000"},
        {FormatWide(u"%e %g %G %8.2f|", 12345.678, 0.0001, 1e20, -1.5),
         u"1.234568e+04 0.0001 1E+20    -1.50|"},
        {FormatWide(u"%f", 0.25f), u"0.250000"},
        {FormatWide(u"%p", reinterpret_cast<void*>(std::uintptr_t{0xABCDEF})), u"0000000000ABCDEF"},
        // An unknown directive stays as written and takes no argument from the ones after it.
        {FormatWide(u"%y %d %k", 5), u"%y 5 %k"},
        {FormatWide(u"100%"), u"100%"},
        {FormatWide(u"%5"), u"%5"},
        {FormatWide(u"%\u00e9 %d", 1), u"%\u00e9 1"},
    });
    // A null format gives an empty text, unlike a null string argument, which prints "(null)".
    EXPECT_EQ(FormatWide(nullptr), u"");
    EXPECT_EQ(FormatNarrow(nullptr), "");
}

TEST(Format, DecimalPointIgnoresTheProcessLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because the next setlocale call may overwrite the text the returned pointer refers
    // to.
    const std::string saved = previous != nullptr ? previous : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "no locale with a decimal comma installed";
    }
    // The text is made while the comma locale is active and checked after the old one is back, so
    // a failure does not leave the locale changed for later tests.
    const std::u16string text = FormatWide(u"%.1f", 2.5);
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(text, u"2.5");
}

TEST(Format, LongTextsAreWholeAndHugeWidthsAreCapped) {
    const std::u16string big(10000, u'x');
    EXPECT_EQ(FormatWide(u"<%s>", big.c_str()), u"<" + big + u">");
    EXPECT_EQ(FormatWide(u"%*d", INT_MAX, 1).size(), static_cast<std::size_t>(platform::kMaxFieldWidth));
    // INT_MIN asks for left alignment, but its negation does not fit an int, so the cap has to
    // hold here without an overflow.
    EXPECT_EQ(FormatWide(u"%*d", INT_MIN, 1).size(), static_cast<std::size_t>(platform::kMaxFieldWidth));
}

} // namespace
