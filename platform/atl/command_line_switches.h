// The class library's reading of a server program's command line: switches introduced by "-" or
// "/" anywhere in the line, each a whole word (it ends at the end of the line, a blank or a tab),
// compared without regard to letter case.
#pragma once

#include <string>
#include <vector>

#include "platform/winapi/types.h"

namespace platform {

// The words of the line's switches, in order (without their "-" or "/").
std::vector<std::u16string> CommandLineSwitches(const WCHAR* commandLine);

// Whether two switch words are equal without regard to letter case.
bool SwitchWordEquals(const std::u16string& word, const WCHAR* expected);

} // namespace platform
