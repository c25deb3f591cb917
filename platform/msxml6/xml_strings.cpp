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

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

std::size_t ToUtf8Checked(std::u16string_view text, std::string& utf8) {
    // First the length, which finds a lone surrogate on the way; then the bytes into a buffer of
    // exactly that size, so that no write can pass its end.
    std::size_t length = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit < 0x80) {
            length += 1;
        } else if (unit < 0x800) {
            length += 2;
        } else if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            length += 4;
            ++i;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            utf8.clear();
            return i;
        } else {
            length += 3;
        }
    }
    utf8.resize(length);
    char* out = utf8.data();
    const auto put = [&out](unsigned value) { *out++ = static_cast<char>(value); };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned unit = text[i];
        if (unit < 0x80) {
            put(unit);
        } else if (unit < 0x800) {
            put(0xC0 | (unit >> 6));
            put(0x80 | (unit & 0x3F));
        } else if (IsHighSurrogate(static_cast<char16_t>(unit))) {
            const unsigned point = 0x10000 + ((unit - 0xD800) << 10) + (text[++i] - 0xDC00u);
            put(0xF0 | (point >> 18));
            put(0x80 | ((point >> 12) & 0x3F));
            put(0x80 | ((point >> 6) & 0x3F));
            put(0x80 | (point & 0x3F));
        } else {
            put(0xE0 | (unit >> 12));
            put(0x80 | ((unit >> 6) & 0x3F));
            put(0x80 | (unit & 0x3F));
        }
    }
    return std::u16string_view::npos;
}

HRESULT ToXmlChars(std::u16string_view text, std::string& utf8) {
    if (FindLoneSurrogate(text) != std::u16string_view::npos) {
        return E_INVALIDARG;
    }
    utf8 = Utf16ToUtf8(text);
    return S_OK;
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
