// The Windows rules by which a program's C runtime splits its command line into arguments. A new
// process gets its command line as these arguments, so a program started with "prog -x "a b""
// sees the same argv on this host as it would on Windows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The program name ends at the first blank or tab outside double quotes; quotes in it only group.
// Arguments after it are separated by blanks and tabs; double quotes group, 2n backslashes before
// a quote give n backslashes and a grouping quote, 2n+1 give n backslashes and a literal quote,
// other backslashes stand as they are, and "" inside a group is one literal quote.
std::vector<std::u16string> SplitCommandLine(std::u16string_view commandLine);

} // namespace platform
