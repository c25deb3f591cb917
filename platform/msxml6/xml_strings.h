// Text conversions between the DOM's wide surface and libxml2's UTF-8.
#pragma once

#include <libxml/xmlstring.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/winapi/errors.h"

namespace platform::xml::detail {

inline const xmlChar* AsXmlChars(const std::string& utf8) {
    return reinterpret_cast<const xmlChar*>(utf8.c_str());
}

// The DOM's wide text as UTF-8 for libxml2. E_INVALIDARG, and utf8 untouched, when the text is
// not well-formed UTF-16: a lone surrogate would otherwise come in as U+FFFD.
HRESULT ToXmlChars(std::u16string_view text, std::string& utf8);
// The same for text a document is to hold (content, attribute values, names, namespaces): also
// E_INVALIDARG for a character outside XML's range (controls but tab, LF and CR; U+FFFE, U+FFFF),
// which no document could be loaded with again.
HRESULT ToXmlContent(std::u16string_view text, std::string& utf8);

// A libxml2 text as wide text; null gives an empty text.
std::u16string FromXmlChars(const xmlChar* text);

// Space, tab, carriage return and line feed: the white space of XML.
bool IsXmlSpace(char c);
bool IsXmlSpaceOnly(const xmlChar* text);
std::string_view TrimXmlSpace(std::string_view text);

} // namespace platform::xml::detail
