// Numbers rendered for the formatter: ASCII text with the sign, prefix, zero fill, precision and
// width of their directive already applied.
#pragma once

#include <cstdint>
#include <string>

#include "platform/text/format_spec.h"

namespace platform {

// %d %i %u %o %x %X: the value is given as its magnitude and sign; the sign flags apply only to
// %d and %i.
std::string FormatInteger(const FormatSpec& spec, std::uint64_t magnitude, bool negative);

// %f %F %e %E %g %G %a %A, always with '.' as the decimal point whatever the process's locale.
std::string FormatFloat(const FormatSpec& spec, double value);

} // namespace platform
