#include "platform/msxml6/xml_strings.h"

#include "platform/text/text_helpers.h"
#include "platform/text/unicode.h"

namespace platform::xml::detail {

std::u16string FromXmlChars(const xmlChar* text) {
    if (text == nullptr) {
        return {};
    }
    return Utf8ToUtf16(reinterpret_cast<const char*>(text));
}

namespace {

constexpr std::string_view kXmlSpace = " \t\r\n";

} // namespace

bool IsXmlSpace(char c) {
    return kXmlSpace.find(c) != std::string_view::npos;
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
    return Trim(text, kXmlSpace);
}

} // namespace platform::xml::detail
