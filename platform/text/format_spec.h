// One conversion directive of a format text ("%-08.3ls", "%I64X", "%*d"), read the way the Windows
// printf family reads it.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// The size prefix of a directive. For integers 'l' is 32 bits, as LONG is; for %c and %s 'h'
// means a narrow argument and 'l' or 'w' a wide one.
enum class ArgSize {
    Default,
    Char,     // hh
    Short,    // h
    Long,     // l
    LongLong, // ll, I64
    Int32,    // I32
    Pointer,  // I, z
    Wide,     // w
};

// Width and precision never exceed this; larger values are cut to it so that a runaway '*'
// argument cannot ask for gigabytes of padding.
constexpr int kMaxFieldWidth = 1 << 20;

struct FormatSpec {
    bool leftAlign = false; // '-'
    bool plusSign = false;  // '+'
    bool spaceSign = false; // ' '
    bool alternate = false; // '#'
    bool zeroFill = false;  // '0'
    bool widthFromArgument = false;
    bool precisionFromArgument = false;
    int width = 0;
    int precision = -1; // -1: none given
    ArgSize size = ArgSize::Default;
    char conversion = 0; // 0: not a directive the formatter knows
};

// Reads the directive that follows a '%' at the start of `text` and returns how many units it
// spans, its conversion character included. When the conversion is unknown or the text ends
// first, `spec.conversion` stays 0 and the count covers what was read.
template <typename Char> std::size_t ParseFormatSpec(std::basic_string_view<Char> text, FormatSpec& spec);

} // namespace platform
