// Markup of nodes and documents, in UTF-8.
#pragma once

#include <libxml/tree.h>

#include <string>

namespace platform::xml::detail {

// The node's markup without XML declaration: an attribute as name="value", the document as its
// children each followed by CR LF. A subtree that uses namespaces declared above it carries
// their declarations. False when libxml2 fails.
bool SerializeNode(const xmlNode* node, std::string& out);

// The document for a file: XML declaration naming UTF-8, then the document.
bool SerializeDocumentFile(xmlDoc* document, std::string& out);

} // namespace platform::xml::detail
