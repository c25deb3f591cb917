// The formatter: directives read in turn, arguments taken and converted, and the wide and narrow entry
// points.
#include "platform/text/format.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "platform/text/format_number.h"
#include "platform/text/format_spec.h"
#include "platform/text/unicode.h"

namespace platform {
namespace {

template <typename Char> using Text = std::basic_string<Char>;

// A copy of the caller's argument list that the helpers read in turn.
struct Arguments {
    std::va_list list;
};

// Narrow arguments are UTF-8, the platform's narrow text; wide ones UTF-16.
void AppendConverted(std::u16string& out, std::u16string_view text) {
    out += text;
}
void AppendConverted(std::u16string& out, std::string_view text) {
    out += Utf8ToUtf16(text);
}
void AppendConverted(std::string& out, std::u16string_view text) {
    out += Utf16ToUtf8(text);
}
void AppendConverted(std::string& out, std::string_view text) {
    out += text;
}

template <typename Char> void AppendAscii(Text<Char>& out, std::string_view ascii) {
    for (const char c : ascii) {
        out += static_cast<Char>(c);
    }
}

template <typename Char> void AppendPadded(Text<Char>& out, const Text<Char>& body, const FormatSpec& spec) {
    const std::size_t fill =
        spec.width > static_cast<int>(body.size()) ? static_cast<std::size_t>(spec.width) - body.size() : 0;
    if (!spec.leftAlign) {
        out.append(fill, static_cast<Char>(' '));
    }
    out += body;
    if (spec.leftAlign) {
        out.append(fill, static_cast<Char>(' '));
    }
}

// Whether %c or %s takes a wide argument: 'h' says narrow, 'l' and 'w' wide; otherwise the
// lower-case conversion takes the output's own kind and the upper-case one the other.
bool TakesWideArgument(const FormatSpec& spec, bool wideOutput) {
    if (spec.size == ArgSize::Short || spec.size == ArgSize::Char) {
        return false;
    }
    if (spec.size == ArgSize::Long || spec.size == ArgSize::Wide) {
        return true;
    }
    const bool upper = spec.conversion == 'S' || spec.conversion == 'C';
    return upper != wideOutput;
}

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

// Length of a narrow UTF-8 text without a sequence that was cut short at its end.
std::size_t WithoutCutSequence(std::string_view text) {
    const std::size_t size = text.size();
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
        const auto c = static_cast<unsigned char>(text[size - back]);
        if ((c & 0xC0) == 0x80) {
            continue;
        }
        const std::size_t needed = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return needed > back ? size - back : size;
    }
    return size;
}

// The argument text, read no further than the precision allows: with a precision the array need
// not be terminated.
template <typename Char>
std::basic_string_view<Char> BoundedArgument(const Char* text, std::basic_string_view<Char> nullText,
                                             int precision) {
    if (text == nullptr) {
        return precision < 0 ? nullText : nullText.substr(0, static_cast<std::size_t>(precision));
    }
    if (precision < 0) {
        return std::basic_string_view<Char>(text);
    }
    std::size_t n = 0;
    while (n < static_cast<std::size_t>(precision) && text[n] != 0) {
        ++n;
    }
    return std::basic_string_view<Char>(text, n);
}

// A precision never splits a character of the output.
std::u16string_view WideArgument(const char16_t* text, int precision) {
    std::u16string_view value = BoundedArgument<char16_t>(text, u"(null)", precision);
    if (precision >= 0 && value.size() == static_cast<std::size_t>(precision) && !value.empty() &&
        IsHighSurrogate(value.back())) {
        value.remove_suffix(1);
    }
    return value;
}

// Narrow into narrow copies bytes as they are; only text that is decoded loses a cut sequence.
std::string_view NarrowArgument(const char* text, int precision, bool decoded) {
    std::string_view value = BoundedArgument<char>(text, "(null)", precision);
    if (decoded && precision >= 0 && value.size() == static_cast<std::size_t>(precision)) {
        value = value.substr(0, WithoutCutSequence(value));
    }
    return value;
}

template <typename Char> void WriteString(Text<Char>& out, const FormatSpec& spec, Arguments& args) {
    constexpr bool wideOutput = std::is_same_v<Char, char16_t>;
    Text<Char> body;
    if (TakesWideArgument(spec, wideOutput)) {
        AppendConverted(body, WideArgument(va_arg(args.list, const char16_t*), spec.precision));
    } else {
        AppendConverted(body, NarrowArgument(va_arg(args.list, const char*), spec.precision, wideOutput));
    }
    AppendPadded(out, body, spec);
}

template <typename Char> void WriteCharacter(Text<Char>& out, const FormatSpec& spec, Arguments& args) {
    constexpr bool wideOutput = std::is_same_v<Char, char16_t>;
    Text<Char> body;
    if (TakesWideArgument(spec, wideOutput)) {
        const auto c = static_cast<char16_t>(va_arg(args.list, int));
        AppendConverted(body, std::u16string_view(&c, 1));
    } else {
        const auto c = static_cast<char>(va_arg(args.list, int));
        AppendConverted(body, std::string_view(&c, 1));
    }
    AppendPadded(out, body, spec);
}

std::int64_t ReadSigned(Arguments& args, ArgSize size) {
    switch (size) {
    case ArgSize::Char:
        return static_cast<signed char>(va_arg(args.list, int));
    case ArgSize::Short:
        return static_cast<short>(va_arg(args.list, int));
    case ArgSize::LongLong:
        return va_arg(args.list, long long);
    case ArgSize::Pointer:
        return va_arg(args.list, std::intptr_t);
    default:
        return va_arg(args.list, int);
    }
}

std::uint64_t ReadUnsigned(Arguments& args, ArgSize size) {
    switch (size) {
    case ArgSize::Char:
        return static_cast<unsigned char>(va_arg(args.list, unsigned int));
    case ArgSize::Short:
        return static_cast<unsigned short>(va_arg(args.list, unsigned int));
    case ArgSize::LongLong:
        return va_arg(args.list, unsigned long long);
    case ArgSize::Pointer:
        return va_arg(args.list, std::uintptr_t);
    default:
        return va_arg(args.list, unsigned int);
    }
}

std::string SignedText(const FormatSpec& spec, Arguments& args) {
    const std::int64_t value = ReadSigned(args, spec.size);
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    return FormatInteger(spec, magnitude, value < 0);
}

// A pointer prints as all its hex digits in upper case, without "0x".
std::string PointerText(FormatSpec spec, Arguments& args) {
    const auto value = reinterpret_cast<std::uintptr_t>(va_arg(args.list, void*));
    spec.conversion = 'X';
    spec.precision = static_cast<int>(2 * sizeof(void*));
    spec.alternate = false;
    return FormatInteger(spec, value, false);
}

// '*' takes the width and then the precision from the arguments, before the value. A negative
// width means left alignment, a negative precision none at all.
void ReadStarFields(FormatSpec& spec, Arguments& args) {
    if (spec.widthFromArgument) {
        const long long width = va_arg(args.list, int);
        spec.leftAlign = spec.leftAlign || width < 0;
        spec.width = static_cast<int>(std::min<long long>(width < 0 ? -width : width, kMaxFieldWidth));
    }
    if (spec.precisionFromArgument) {
        const int precision = va_arg(args.list, int);
        spec.precision = precision < 0 ? -1 : std::min(precision, kMaxFieldWidth);
    }
}

template <typename Char> void WriteDirective(Text<Char>& out, FormatSpec spec, Arguments& args) {
    ReadStarFields(spec, args);
    switch (spec.conversion) {
    case '%':
        out += static_cast<Char>('%');
        return;
    case 'd':
    case 'i':
        AppendAscii(out, SignedText(spec, args));
        return;
    case 'u':
    case 'o':
    case 'x':
    case 'X':
        AppendAscii(out, FormatInteger(spec, ReadUnsigned(args, spec.size), false));
        return;
    case 'p':
        AppendAscii(out, PointerText(spec, args));
        return;
    case 'c':
    case 'C':
        WriteCharacter(out, spec, args);
        return;
    case 's':
    case 'S':
        WriteString(out, spec, args);
        return;
    default:
        AppendAscii(out, FormatFloat(spec, va_arg(args.list, double)));
        return;
    }
}

template <typename Char>
void AppendFormatted(Text<Char>& out, std::basic_string_view<Char> rest, Arguments& args) {
    while (!rest.empty()) {
        const std::size_t percent = rest.find(static_cast<Char>('%'));
        out += rest.substr(0, percent);
        if (percent == rest.npos) {
            return;
        }
        rest.remove_prefix(percent + 1);
        FormatSpec spec;
        const std::size_t used = ParseFormatSpec(rest, spec);
        if (spec.conversion == 0) {
            // Not a directive this formatter knows: it stays in the text as written and takes no
            // argument, so the directives after it still get theirs.
            out += static_cast<Char>('%');
            out += rest.substr(0, used);
        } else {
            WriteDirective(out, spec, args);
        }
        rest.remove_prefix(used);
    }
}

template <typename Char> Text<Char> FormatText(const Char* format, std::va_list callerArgs) {
    Text<Char> out;
    if (format == nullptr) {
        return out;
    }
    Arguments args;
    va_copy(args.list, callerArgs);
    try {
        AppendFormatted(out, std::basic_string_view<Char>(format), args);
    } catch (...) {
        va_end(args.list);
        throw;
    }
    va_end(args.list);
    return out;
}

} // namespace

std::u16string FormatWideV(const WCHAR* format, std::va_list args) {
    return FormatText(format, args);
}

std::string FormatNarrowV(const char* format, std::va_list args) {
    return FormatText(format, args);
}

std::u16string FormatWide(const WCHAR* format, ...) {
    std::va_list args;
    va_start(args, format);
    try {
        std::u16string text = FormatWideV(format, args);
        va_end(args);
        return text;
    } catch (...) {
        va_end(args);
        throw;
    }
}

std::string FormatNarrow(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    try {
        std::string text = FormatNarrowV(format, args);
        va_end(args);
        return text;
    } catch (...) {
        va_end(args);
        throw;
    }
}

} // namespace platform
