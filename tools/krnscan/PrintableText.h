// Text from the command line or from a file as it may stand inside a one-line message.
#pragma once

#include <string>

namespace krnscan {

// The text with each control character written out ("\n", "\t", "\r", else "\xNN"), so that a
// message that quotes it stays one line.
std::string Printable(const std::string& text);

// True when the text holds a control character (below a space, or DEL).
bool HasControlCharacter(const std::string& text);

} // namespace krnscan
