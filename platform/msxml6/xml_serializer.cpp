// Serializing elements, attributes, documents and other nodes into a growing string, namespaces in scope
// included.
#include "platform/msxml6/xml_serializer.h"

#include <libxml/xmlsave.h>

#include <memory>
#include <new>

namespace platform::xml::detail {
namespace {

struct NodeDeleter {
    void operator()(xmlNode* node) const { xmlFreeNode(node); }
};

// libxml2's own buffer grows by a fixed step, copying all it holds each time it grows, so a large
// text took quadratic time. The string grows by doubling.
int AppendToString(void* context, const char* bytes, int length) {
    try {
        static_cast<std::string*>(context)->append(bytes, static_cast<std::size_t>(length));
        return length;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

// Runs one save call and appends what it wrote; on failure out is left as it was.
template <class Save> bool SaveInto(std::string& out, int options, Save save) {
    const std::size_t start = out.size();
    xmlSaveCtxt* context = xmlSaveToIO(AppendToString, nullptr, &out, "UTF-8", options | XML_SAVE_AS_XML);
    if (context == nullptr) {
        return false;
    }
    const bool saved = save(context) >= 0;
    const bool closed = xmlSaveClose(context) >= 0;
    if (!saved || !closed) {
        out.resize(start);
        return false;
    }
    return true;
}

bool SaveTree(const xmlNode* node, std::string& out) {
    return SaveInto(out, XML_SAVE_NO_DECL, [node](xmlSaveCtxt* context) {
        return xmlSaveTree(context, const_cast<xmlNode*>(node));
    });
}

bool UsesOuterNamespaces(const xmlNode* element) {
    for (const xmlNode* up = element->parent; up != nullptr && up->type == XML_ELEMENT_NODE;
         up = up->parent) {
        if (up->nsDef != nullptr) {
            return true;
        }
    }
    return false;
}

bool SerializeElement(const xmlNode* element, std::string& out) {
    if (!UsesOuterNamespaces(element)) {
        return SaveTree(element, out);
    }
    // A copy outside the tree declares the namespaces it needs at its top.
    std::unique_ptr<xmlNode, NodeDeleter> copy(
        xmlDocCopyNode(const_cast<xmlNode*>(element), element->doc, 1));
    return copy != nullptr && SaveTree(copy.get(), out);
}

bool SerializeAttribute(const xmlNode* attribute, std::string& out) {
    std::string markup;
    if (!SaveTree(attribute, markup)) {
        return false;
    }
    out += markup.size() > 0 && markup[0] == ' ' ? markup.substr(1) : markup;
    return true;
}

bool SerializeDocumentNode(const xmlNode* document, std::string& out) {
    for (const xmlNode* child = document->children; child != nullptr; child = child->next) {
        if (!SaveTree(child, out)) {
            return false;
        }
        out += "\r\n";
    }
    return true;
}

} // namespace

bool SerializeNode(const xmlNode* node, std::string& out) {
    switch (node->type) {
    case XML_DOCUMENT_NODE:
        return SerializeDocumentNode(node, out);
    case XML_ELEMENT_NODE:
        return SerializeElement(node, out);
    case XML_ATTRIBUTE_NODE:
        return SerializeAttribute(node, out);
    default:
        return SaveTree(node, out);
    }
}

bool SerializeDocumentFile(xmlDoc* document, std::string& out) {
    return SaveInto(out, 0, [document](xmlSaveCtxt* context) { return xmlSaveDoc(context, document); });
}

} // namespace platform::xml::detail
