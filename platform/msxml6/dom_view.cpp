// Which nodes of libxml2's tree the DOM shows, their DOM types and names, and the walks over exposed children
// and siblings.
#include "platform/msxml6/dom_view.h"

#include "platform/msxml6/xml_strings.h"

namespace platform::xml::detail {
namespace {

// Narrows libxml2's tree to the nodes the DOM shows and translates their types and names.
// IsExposedType judges a node by its type alone, and the child and sibling walks use it to step
// over the rest. IsExposed also checks the ancestors, which the walks need not do when they start
// from an exposed node. The functions keep no state and follow the tree's own links.
bool IsExposedType(xmlElementType type) {
    switch (type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_ENTITY_REF_NODE:
    case XML_PI_NODE:
    case XML_COMMENT_NODE:
    case XML_DOCUMENT_NODE:
        return true;
    default:
        return false;
    }
}

std::u16string QualifiedName(const xmlChar* prefix, const xmlChar* name) {
    std::u16string result;
    if (prefix != nullptr) {
        result = FromXmlChars(prefix) + u":";
    }
    return result + FromXmlChars(name);
}

} // namespace

// The text inside an attribute has an exposed type but is refused, because its parent is an
// attribute and not an element. The attribute itself passes, as its parent is the element that
// carries it.
bool IsExposed(const xmlNode* node) {
    if (node == nullptr || !IsExposedType(node->type)) {
        return false;
    }
    if (node->type == XML_DOCUMENT_NODE) {
        return true;
    }
    // Every ancestor must be an element, up to the document or the root of a detached subtree.
    for (const xmlNode* up = node->parent; up != nullptr; up = up->parent) {
        if (up->type == XML_DOCUMENT_NODE) {
            return true;
        }
        if (up->type != XML_ELEMENT_NODE) {
            return false;
        }
    }
    return true;
}

// Looks at the node's own type only, so the text inside an attribute still gives Text here
// although IsExposed refuses it.
XmlNodeType TypeOf(const xmlNode* node) {
    if (node == nullptr) {
        return XmlNodeType::Invalid;
    }
    switch (node->type) {
    case XML_ELEMENT_NODE:
        return XmlNodeType::Element;
    case XML_ATTRIBUTE_NODE:
        return XmlNodeType::Attribute;
    case XML_TEXT_NODE:
        return XmlNodeType::Text;
    case XML_CDATA_SECTION_NODE:
        return XmlNodeType::CDataSection;
    case XML_ENTITY_REF_NODE:
        return XmlNodeType::EntityReference;
    case XML_PI_NODE:
        return XmlNodeType::ProcessingInstruction;
    case XML_COMMENT_NODE:
        return XmlNodeType::Comment;
    case XML_DOCUMENT_NODE:
        return XmlNodeType::Document;
    default:
        return XmlNodeType::Invalid;
    }
}

std::u16string NameOf(const xmlNode* node) {
    switch (node->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
        // Prefix x and name item give "x:item"; a default namespace has a null prefix and gives
        // plain "item".
        return QualifiedName(node->ns != nullptr ? node->ns->prefix : nullptr, node->name);
    case XML_TEXT_NODE:
        return u"#text";
    case XML_CDATA_SECTION_NODE:
        return u"#cdata-section";
    case XML_COMMENT_NODE:
        return u"#comment";
    case XML_DOCUMENT_NODE:
        return u"#document";
    default:
        return FromXmlChars(node->name);
    }
}

xmlNode* FirstExposedChild(const xmlNode* node) {
    // An entity reference's children link leads to the entity's declaration and an attribute's to
    // its value text, so neither is followed.
    if (node->type != XML_ELEMENT_NODE && node->type != XML_DOCUMENT_NODE) {
        return nullptr;
    }
    xmlNode* child = node->children;
    while (child != nullptr && !IsExposedType(child->type)) {
        child = child->next;
    }
    return child;
}

xmlNode* NextExposedSibling(const xmlNode* node) {
    // The next link of an attribute leads to the element's next attribute, which the DOM does not
    // present as a sibling.
    if (node->type == XML_ATTRIBUTE_NODE || node->type == XML_DOCUMENT_NODE) {
        return nullptr;
    }
    xmlNode* sibling = node->next;
    while (sibling != nullptr && !IsExposedType(sibling->type)) {
        sibling = sibling->next;
    }
    return sibling;
}

xmlNode* TopOf(xmlNode* node) {
    while (node->parent != nullptr) {
        node = node->parent;
    }
    return node;
}

// Climbs from node, so the cost is its depth and not the size of the candidate's subtree. A null
// node gives false.
bool IsAncestorOrSelf(const xmlNode* candidate, const xmlNode* node) {
    for (const xmlNode* up = node; up != nullptr; up = up->parent) {
        if (up == candidate) {
            return true;
        }
    }
    return false;
}

} // namespace platform::xml::detail
