#include "platform/msxml6/xml_strings.h"

#include "platform/text/unicode.h"

namespace platform::xml::detail {

std::u16string FromXmlChars(const xmlChar* text) {
    if (text == nullptr) {
        return {};
    }
    return Utf8ToUtf16(reinterpret_cast<const char*>(text));
}

bool IsXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsXmlSpaceOnly(const xmlChar* text) {
    if (text == nullptr) {
        return true;
    }
    for (; *text != 0; ++text) {
        if (!IsXmlSpace(static_cast<char>(*text))) {
            return false;
        }
    }
    return true;
}

std::string_view TrimXmlSpace(std::string_view text) {
    while (!text.empty() && IsXmlSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsXmlSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace platform::xml::detail
