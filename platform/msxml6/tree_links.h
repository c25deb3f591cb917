// Linking nodes into a tree without libxml2's conveniences: xmlAddChild and its relatives merge
// adjacent text nodes and free the one added, and xmlNodeSetContent frees an element's children,
// either of which would leave a DOM handle dangling. These only rewire pointers.
#pragma once

#include <libxml/tree.h>

namespace platform::xml::detail {

// child must be unlinked and belong to parent's document; parent is an element or the document.
void LinkLastChild(xmlNode* parent, xmlNode* child);
// Puts the unlinked node replacement where node is; node ends unlinked.
void ReplaceLinks(xmlNode* node, xmlNode* replacement);

} // namespace platform::xml::detail
