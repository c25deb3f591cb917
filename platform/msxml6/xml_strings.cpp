// UTF-16 to UTF-8 and back for libxml2, the check of characters XML allows, and XML white space.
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

// Surrogates are left to the UTF-16 check: a pair stands for a character XML allows.
bool IsXmlCharUnit(char16_t unit) {
    if (unit < 0x20) {
        return unit == u'\t' || unit == u'\n' || unit == u'\r';
    }
    return unit != 0xFFFE && unit != 0xFFFF;
}

} // namespace

HRESULT ToXmlChars(std::u16string_view text, std::string& utf8) {
    return Utf16ToUtf8Checked(text, utf8) == std::u16string_view::npos ? S_OK : E_INVALIDARG;
}

HRESULT ToXmlContent(std::u16string_view text, std::string& utf8) {
    for (const char16_t unit : text) {
        if (!IsXmlCharUnit(unit)) {
            return E_INVALIDARG;
        }
    }
    return ToXmlChars(text, utf8);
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
    return Trim(text, kXmlSpace);
}

} // namespace platform::xml::detail
