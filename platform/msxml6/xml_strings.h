// Text conversions between the DOM's wide surface and libxml2's UTF-8.
#pragma once

#include <libxml/xmlstring.h>

#include <string>
#include <string_view>

namespace platform::xml::detail {

inline const xmlChar* AsXmlChars(const std::string& utf8) {
    return reinterpret_cast<const xmlChar*>(utf8.c_str());
}

// A libxml2 text as wide text; null gives an empty text.
std::u16string FromXmlChars(const xmlChar* text);

// Space, tab, carriage return and line feed: the white space of XML.
bool IsXmlSpace(char c);
bool IsXmlSpaceOnly(const xmlChar* text);
std::string_view TrimXmlSpace(std::string_view text);

} // namespace platform::xml::detail
