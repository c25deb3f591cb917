// Integers, floating-point numbers and pointers rendered for one directive.
#include "platform/text/format_number.h"

#include <locale.h>

#include <algorithm>
#include <cstdio>

namespace platform {
namespace {

// Turns one parsed directive and its value into finished ASCII text. Integers are assembled step
// by step: digits first, then precision zeros, the sign or 0x prefix, zero fill, and last the
// padding with spaces, each step measuring what the earlier ones made. Floating-point values go to
// snprintf instead, through a directive rebuilt from the spec, with the thread's locale switched
// to "C" around the calls.
unsigned BaseOf(char conversion) {
    switch (conversion) {
    case 'o':
        return 8;
    case 'x':
    case 'X':
        return 16;
    default:
        return 10;
    }
}

// Digits come out lowest first and are reversed at the end: 0x1F in base 16 gives "f1", then "1f".
// The do loop runs once even for zero, which gives "0" rather than an empty text.
std::string Digits(std::uint64_t value, unsigned base, bool upper) {
    const char* digitSet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string digits;
    do {
        digits += digitSet[value % base];
        value /= base;
    } while (value != 0);
    std::reverse(digits.begin(), digits.end());
    return digits;
}

std::string SignOf(const FormatSpec& spec, bool negative) {
    if (spec.conversion != 'd' && spec.conversion != 'i') {
        return {};
    }
    if (negative) {
        return "-";
    }
    // '+' is tested before the space flag, so it wins when both are given.
    if (spec.plusSign) {
        return "+";
    }
    return spec.spaceSign ? " " : "";
}

std::string PrefixOf(const FormatSpec& spec, std::uint64_t magnitude, bool negative) {
    std::string prefix = SignOf(spec, negative);
    if (spec.alternate && magnitude != 0 && (spec.conversion == 'x' || spec.conversion == 'X')) {
        prefix += spec.conversion == 'x' ? "0x" : "0X";
    }
    return prefix;
}

// snprintf reads the decimal point from the thread's locale; a host program may have switched it
// (Qt does), while the Windows runtime keeps "C" unless told otherwise.
class ClassicLocaleScope {
public:
    ClassicLocaleScope() {
        static const locale_t classic = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        if (classic != static_cast<locale_t>(nullptr)) {
            // uselocale changes this thread alone and returns its former locale. When the "C"
            // locale could not be made, previous_ stays null and the destructor restores nothing.
            previous_ = ::uselocale(classic);
        }
    }
    ~ClassicLocaleScope() {
        if (previous_ != static_cast<locale_t>(nullptr)) {
            ::uselocale(previous_);
        }
    }
    ClassicLocaleScope(const ClassicLocaleScope&) = delete;
    ClassicLocaleScope& operator=(const ClassicLocaleScope&) = delete;

private:
    locale_t previous_ = static_cast<locale_t>(nullptr);
};

std::string PadToWidth(std::string text, const FormatSpec& spec) {
    if (spec.width <= static_cast<int>(text.size())) {
        return text;
    }
    const std::size_t fill = static_cast<std::size_t>(spec.width) - text.size();
    if (spec.leftAlign) {
        text.append(fill, ' ');
    } else {
        text.insert(0, fill, ' ');
    }
    return text;
}

std::string FloatDirective(const FormatSpec& spec) {
    std::string directive = "%";
    if (spec.leftAlign) {
        directive += '-';
    }
    if (spec.plusSign) {
        directive += '+';
    }
    if (spec.spaceSign) {
        directive += ' ';
    }
    if (spec.alternate) {
        directive += '#';
    }
    if (spec.zeroFill) {
        directive += '0';
    }
    if (spec.width > 0) {
        directive += std::to_string(spec.width);
    }
    // A precision of 0 has to be written out, since without one snprintf falls back to six digits.
    if (spec.precision >= 0) {
        directive += '.' + std::to_string(spec.precision);
    }
    directive += spec.conversion;
    return directive;
}

} // namespace

std::string FormatInteger(const FormatSpec& spec, std::uint64_t magnitude, bool negative) {
    const bool upper = spec.conversion == 'X';
    std::string digits =
        (spec.precision == 0 && magnitude == 0) ? "" : Digits(magnitude, BaseOf(spec.conversion), upper);
    if (spec.precision > static_cast<int>(digits.size())) {
        digits.insert(0, static_cast<std::size_t>(spec.precision) - digits.size(), '0');
    }
    // %#o of 8 gives "010". A leading zero that the precision already put there is enough, and the
    // empty digits of %#.0o with 0 become "0".
    if (spec.alternate && spec.conversion == 'o' && (digits.empty() || digits[0] != '0')) {
        digits.insert(0, 1, '0');
    }
    const std::string prefix = PrefixOf(spec, magnitude, negative);
    const int filled = static_cast<int>(prefix.size() + digits.size());
    // The zeros go between prefix and digits, so the prefix counts toward the width: %06d of -42
    // has 3 characters, gets 3 zeros and becomes "-00042". Left alignment or a precision turns
    // zero fill off, and PadToWidth then adds spaces.
    if (spec.zeroFill && !spec.leftAlign && spec.precision < 0 && spec.width > filled) {
        digits.insert(0, static_cast<std::size_t>(spec.width - filled), '0');
    }
    return PadToWidth(prefix + digits, spec);
}

std::string FormatFloat(const FormatSpec& spec, double value) {
    const std::string directive = FloatDirective(spec);
    ClassicLocaleScope classic;
    const int length = std::snprintf(nullptr, 0, directive.c_str(), value);
    if (length <= 0) {
        return {};
    }
    // The first call only measured; the extra unit holds the terminator snprintf writes, and the
    // resize below cuts it off again.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), directive.c_str(), value);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

} // namespace platform
