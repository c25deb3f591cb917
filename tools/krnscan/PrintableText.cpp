// Printable: control characters shown as escapes (\n, \t, \r, \xNN); HasControlCharacter tells whether a text
// holds any.
#include "tools/krnscan/PrintableText.h"

#include <cstdio>

namespace krnscan {
namespace {

// Makes quoted text fit for a one-line message and tells whether a text would need that. Both
// functions go byte by byte through this one test, so they agree on what counts as a control
// character.
bool IsControl(char c) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass for control
    // characters.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

} // namespace

std::string Printable(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        if (!IsControl(c)) {
            shown += c;
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (c == '\r') {
            shown += "\\r";
        } else {
            // Backslash, x, two hex digits and the terminator: 0x1B becomes \x1B.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X",
                          static_cast<unsigned>(static_cast<unsigned char>(c)));
            shown += escaped;
        }
    }
    return shown;
}

bool HasControlCharacter(const std::string& text) {
    for (const char c : text) {
        if (IsControl(c)) {
            return true;
        }
    }
    return false;
}

} // namespace krnscan
