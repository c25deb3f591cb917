// Reading one directive's flags, width, precision, size and conversion.
#include "platform/text/format_spec.h"

namespace platform {
namespace {

// Reads one directive from left to right in the fixed order flags, width, precision, size,
// conversion. ParseFormatSpec drives a SpecReader, whose position moves past each part it
// recognises and stays put when an optional part is absent; that position is also the count
// returned. The characters listed here are the conversions accepted, and '%' is among them so that
// "%%" parses as a directive.
constexpr std::string_view kConversions = "diuoxXcCsSfFeEgGaAp%";

template <typename Char> class SpecReader {
public:
    explicit SpecReader(std::basic_string_view<Char> text) : text_(text) {}

    bool AtEnd() const { return pos_ >= text_.size(); }
    char Peek(std::size_t ahead = 0) const {
        const std::size_t at = pos_ + ahead;
        // Past the end reads as 0, which matches no flag, digit or size letter, so callers need no
        // bounds check. The 0x7F test keeps the narrowing of a 16-bit unit honest: 0x0164 would
        // otherwise turn into 'd'.
        if (at >= text_.size() || text_[at] > 0x7F) {
            return 0;
        }
        return static_cast<char>(text_[at]);
    }
    void Skip(std::size_t count = 1) { pos_ += count; }
    std::size_t Position() const { return pos_; }

    bool ReadFlag(FormatSpec& spec) {
        switch (Peek()) {
        case '-':
            spec.leftAlign = true;
            break;
        case '+':
            spec.plusSign = true;
            break;
        case ' ':
            spec.spaceSign = true;
            break;
        case '#':
            spec.alternate = true;
            break;
        // A zero counts as a flag only before the width starts: "%08d" sets zeroFill and then
        // reads width 8, while the zero in "%10d" belongs to the number.
        case '0':
            spec.zeroFill = true;
            break;
        default:
            return false;
        }
        Skip();
        return true;
    }

    // Digits or '*'; returns false for neither.
    bool ReadNumber(int& value, bool& fromArgument) {
        if (Peek() == '*') {
            fromArgument = true;
            Skip();
            return true;
        }
        if (Peek() < '0' || Peek() > '9') {
            return false;
        }
        value = 0;
        while (Peek() >= '0' && Peek() <= '9') {
            value = value * 10 + (Peek() - '0');
            // Cutting after each digit keeps the next step in range, as ten times the cap plus 9
            // still fits an int. The remaining digits are still consumed, so they are not taken
            // for the conversion.
            if (value > kMaxFieldWidth) {
                value = kMaxFieldWidth;
            }
            Skip();
        }
        return true;
    }

    ArgSize ReadSize() {
        const char c = Peek();
        if (c == 'h') {
            Skip();
            return ReadDoubled('h', ArgSize::Char, ArgSize::Short);
        }
        if (c == 'l') {
            Skip();
            return ReadDoubled('l', ArgSize::LongLong, ArgSize::Long);
        }
        if (c == 'w') {
            Skip();
            return ArgSize::Wide;
        }
        if (c == 'z') {
            Skip();
            return ArgSize::Pointer;
        }
        if (c == 'I') {
            Skip();
            return ReadWindowsSize();
        }
        return ArgSize::Default;
    }

private:
    ArgSize ReadDoubled(char letter, ArgSize doubled, ArgSize single) {
        if (Peek() != letter) {
            return single;
        }
        Skip();
        return doubled;
    }

    ArgSize ReadWindowsSize() {
        // Both digits are checked before either is skipped, so an 'I' without "64" or "32" behind
        // it is the pointer-sized prefix and consumes nothing more.
        if (Peek() == '6' && Peek(1) == '4') {
            Skip(2);
            return ArgSize::LongLong;
        }
        if (Peek() == '3' && Peek(1) == '2') {
            Skip(2);
            return ArgSize::Int32;
        }
        return ArgSize::Pointer;
    }

    std::basic_string_view<Char> text_;
    std::size_t pos_ = 0;
};

} // namespace

template <typename Char> std::size_t ParseFormatSpec(std::basic_string_view<Char> text, FormatSpec& spec) {
    SpecReader<Char> reader(text);
    while (reader.ReadFlag(spec)) {
    }
    reader.ReadNumber(spec.width, spec.widthFromArgument);
    if (reader.Peek() == '.') {
        reader.Skip();
        // A '.' with no number after it means precision 0, not "none given", so the -1 is replaced
        // before reading.
        spec.precision = 0;
        reader.ReadNumber(spec.precision, spec.precisionFromArgument);
    }
    spec.size = reader.ReadSize();
    if (reader.AtEnd()) {
        return reader.Position();
    }
    const char conversion = reader.Peek();
    reader.Skip();
    // The character was skipped either way, so an unknown one is included in the count: "%y"
    // returns 1 with conversion still 0.
    if (conversion != 0 && kConversions.find(conversion) != std::string_view::npos) {
        spec.conversion = conversion;
    }
    return reader.Position();
}

// The template's body is visible only in this source, so a further character type needs its own
// instantiation here to link.
template std::size_t ParseFormatSpec<char>(std::basic_string_view<char>, FormatSpec&);
template std::size_t ParseFormatSpec<char16_t>(std::basic_string_view<char16_t>, FormatSpec&);

} // namespace platform
