// The text of a node as the DOM's text property gives it, before white space is trimmed.
#pragma once

#include <libxml/tree.h>

#include <string>

namespace platform::xml::detail {

// Elements, the document, attributes and entity references give the text and CDATA beneath them,
// entity references expanded; comments and processing instructions inside are left out. Text,
// CDATA, comment and processing instruction nodes give their own content. UTF-8.
std::string CollectText(const xmlNode* node);

} // namespace platform::xml::detail
