// The part of libxml2's tree that the DOM shows: the XPath data model. Document type nodes, the
// content of entity declarations, namespace nodes and attribute children stay out of sight, so
// no handle ever names a node that the tree code below cannot move or free safely.
#pragma once

#include <libxml/tree.h>

#include <string>

#include "platform/msxml6/xml_node_type.h"

namespace platform::xml::detail {

bool IsExposed(const xmlNode* node);
XmlNodeType TypeOf(const xmlNode* node);
std::u16string NameOf(const xmlNode* node);

// Children and siblings as the DOM shows them; an attribute or entity reference shows no children.
xmlNode* FirstExposedChild(const xmlNode* node);
xmlNode* NextExposedSibling(const xmlNode* node);

// The node at the top of the node's tree: the document node, or the root of a detached subtree.
xmlNode* TopOf(xmlNode* node);
bool IsAncestorOrSelf(const xmlNode* candidate, const xmlNode* node);

} // namespace platform::xml::detail
