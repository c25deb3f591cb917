// Finds, in the text of a document before it is parsed, a start tag with more attributes than an
// element may carry. libxml2 compares the attributes of a tag with each other before any callback
// sees the element, so only a count made ahead of the parser keeps such a tag cheap.
//
// The scan knows just enough of XML to find start tags: comments, CDATA sections, processing
// instructions and the document type declaration are passed over, and quoted values are skipped.
// It reads UTF-16 (known by its byte-order mark or its first characters) and every encoding in
// which the markup characters are single ASCII bytes. Elements that only an entity's text makes
// are not seen here; the parser's own count catches them.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/winapi/types.h"

namespace platform::xml::detail {

struct TextPosition {
    LONG line;   // 1-based
    LONG column; // 1-based, in code units
};

// Where the first start tag with more than maxAttributes attributes (namespace declarations
// included) begins, or nothing. bytesAreUtf8: the text is UTF-8 whatever its first bytes say.
std::optional<TextPosition> FindCrowdedStartTag(std::string_view bytes, bool bytesAreUtf8,
                                                std::size_t maxAttributes);

} // namespace platform::xml::detail
