// ASCII letter case, case-blind comparison and folding, trimming, and hexadecimal digits and numbers.
#include "platform/text/text_helpers.h"

namespace platform {
namespace {

template <typename Char> Char LowerAscii(Char c) {
    return (c >= Char('A') && c <= Char('Z')) ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

template <typename Char> Char UpperAscii(Char c) {
    return (c >= Char('a') && c <= Char('z')) ? static_cast<Char>(c - Char('a') + Char('A')) : c;
}

// The result is a view into the caller's text and lives no longer than that text does. With start
// false only the end is cut.
template <typename Char>
std::basic_string_view<Char> TrimText(std::basic_string_view<Char> text,
                                      std::basic_string_view<Char> characters, bool start) {
    // The end is searched first because npos here means an empty text or one made only of trimmed
    // characters. Past this test at least one character stays, so the forward search must succeed
    // and the length cannot wrap: for " ab " last is 2, first is 1, and the length is 2.
    const std::size_t last = text.find_last_not_of(characters);
    if (last == std::basic_string_view<Char>::npos) {
        return {};
    }
    const std::size_t first = start ? text.find_first_not_of(characters) : 0;
    return text.substr(first, last - first + 1);
}

} // namespace

char16_t FoldCase(char16_t c) {
    return LowerAscii(c);
}

char FoldCase(char c) {
    return LowerAscii(c);
}

char16_t UpperCase(char16_t c) {
    return UpperAscii(c);
}

char UpperCase(char c) {
    return UpperAscii(c);
}

std::u16string FoldCase(std::u16string_view text) {
    std::u16string folded(text);
    for (char16_t& c : folded) {
        c = FoldCase(c);
    }
    return folded;
}

// Orders by folded code unit, and a text that is a prefix of the other comes first. Folding to
// lower case decides where the signs between the two alphabets sort: '_' (0x5F) comes before 'a'
// (0x61), though it would come after 'A' (0x41).
int CompareNoCase(std::u16string_view a, std::u16string_view b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t x = FoldCase(a[i]);
        const char16_t y = FoldCase(b[i]);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i])) {
            return false;
        }
    }
    return true;
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

int HexDigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'a' && c <= u'f') {
        return c - u'a' + 10;
    }
    if (c >= u'A' && c <= u'F') {
        return c - u'A' + 10;
    }
    return -1;
}

std::optional<std::uint32_t> ParseNumber32(std::u16string_view text) {
    int base = 10;
    // A prefix counts only with something behind it. "0x" alone stays decimal and is refused at
    // its 'x'.
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char16_t c : text) {
        const int digit = HexDigitValue(c);
        // HexDigitValue accepts a to f in either base, so the base must be checked too: in "1F"
        // the F is 15 and ends a decimal number.
        if (digit < 0 || digit >= base) {
            return std::nullopt;
        }
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        // Tested after each digit, so the value going into the next step is at most 0xFFFFFFFF and
        // the 64-bit product cannot overflow, however long the text. 4294967295 passes; 4294967296
        // fails at its last digit.
        if (value > 0xFFFFFFFFu) {
            return std::nullopt;
        }
    }
    return static_cast<std::uint32_t>(value);
}

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

std::u16string_view Trim(std::u16string_view text, std::u16string_view characters) {
    return TrimText(text, characters, true);
}

std::string_view Trim(std::string_view text, std::string_view characters) {
    return TrimText(text, characters, true);
}

std::u16string_view TrimEnd(std::u16string_view text, std::u16string_view characters) {
    return TrimText(text, characters, false);
}

std::size_t WideLength(const WCHAR* text) {
    if (text == nullptr) {
        return 0;
    }
    std::size_t n = 0;
    while (text[n] != 0) {
        ++n;
    }
    return n;
}

} // namespace platform
