// Quoting of one argument for a Windows command line, so that the started program's C runtime
// reads it back as that one argument whatever blanks, quotes or backslashes it holds.
#pragma once

#include <string>
#include <string_view>

// The argument in double quotes, with each double quote and the backslashes before it (and the
// backslashes at the end) escaped as the runtime's splitting rules undo them.
std::u16string QuoteCommandLineArgument(std::u16string_view strArgument);
