// Writing a settings element tree as escaped markup, and the document's UTF-16LE bytes.
#include "lld/settings/documents/SettingsElement.h"

namespace settings_documents {
namespace {

constexpr char kLineEnd[] = "\r\n";

bool IsAscii(const std::string& text) {
    for (const char c : text) {
        // A plain char may be signed, in which case bytes from 0x80 up would be negative and pass
        // the comparison. The cast prevents that.
        if (static_cast<unsigned char>(c) > 0x7F) {
            return false;
        }
    }
    return true;
}

// Reads the input once and appends to a separate string, so the ampersand of an inserted entity is
// not escaped again. A quote needs escaping only inside an attribute, which WriteMarkup delimits
// with quotes.
std::string Escaped(const std::string& text, bool attribute) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += attribute ? "&quot;" : "\"";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

// Appends to out and calls itself for the children at depth + 1. On failure out keeps the part
// written so far, so DocumentBytes passes a local string and drops it.
bool WriteMarkup(const SettingsElement& element, int depth, std::string& out) {
    // Spaces, not tabs: the tone-table parser takes only spaces and line breaks between entries.
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    if (!IsAscii(element.name) || !IsAscii(element.text)) {
        return false;
    }
    out += indent + "<" + element.name;
    for (const auto& [name, value] : element.attributes) {
        if (!IsAscii(name) || !IsAscii(value)) {
            return false;
        }
        out += " " + name + "=\"" + Escaped(value, true) + "\"";
    }
    if (element.children.empty() && element.text.empty() && element.textLines.empty()) {
        out += "/>";
        return true;
    }
    out += ">";
    // One kind of content is written per element: text lines come before children, and children
    // before the single text. An element should therefore be given just one of them.
    if (!element.textLines.empty()) {
        for (const std::string& line : element.textLines) {
            out += kLineEnd + indent + "  " + Escaped(line, false);
        }
        out += kLineEnd + indent;
    } else if (!element.children.empty()) {
        for (const SettingsElement& child : element.children) {
            out += kLineEnd;
            if (!WriteMarkup(child, depth + 1, out)) {
                return false;
            }
        }
        out += kLineEnd + indent;
    } else {
        out += Escaped(element.text, false);
    }
    out += "</" + element.name + ">";
    return true;
}

bool DocumentBytes(const SettingsElement& root, std::string& bytes) {
    std::string markup;
    if (!WriteMarkup(root, 0, markup)) {
        return false;
    }
    // The length is given explicitly and assign replaces what the caller's string held. After the
    // mark each ASCII character becomes its code and a zero byte, so '<' is written as 3C 00.
    bytes.assign("\xFF\xFE", 2);
    for (const char c : markup) {
        bytes += c;
        bytes += '\0';
    }
    return true;
}

} // namespace settings_documents
