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

// What a server program's registration switches ask of it. The first of "UnregServer",
// "RegServer" and their "PerUser" forms decides; "Service" counts only without any of them.
enum class RegistrationSwitch { None, Unregister, Register, Service };
struct RegistrationRequest {
    RegistrationSwitch which = RegistrationSwitch::None;
    // The deciding switch was a "PerUser" form.
    bool bPerUser = false;
};
RegistrationRequest RegistrationRequestOf(const WCHAR* commandLine);

// The command line as Windows hands it to a program's entry: its arguments after the program's
// name (UTF-8), joined by single blanks.
std::u16string CommandLineOf(int argc, const char* const* argv);

} // namespace platform
