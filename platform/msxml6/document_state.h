// What the handles of one document share: the libxml2 tree, the subtrees that stand outside it,
// the count of handles on every node, and the document's properties.
//
// Each node's handle count lives in its _private field. A subtree outside the tree (removed,
// created, copied) is freed when the last handle into it goes; the tree itself when the last
// handle of the document goes. A load replaces the tree: the old one is kept, detached from the
// document, while handles still point into it.
#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/msxml6/xml_node.h"
#include "platform/msxml6/xml_parse_error.h"

namespace platform::xml::detail {

class SchemaCacheState;

class DocumentState : public std::enable_shared_from_this<DocumentState> {
public:
    // Null when libxml2 cannot make the document.
    static std::shared_ptr<DocumentState> Create();
    explicit DocumentState(xmlDoc* document);
    ~DocumentState();

    DocumentState(const DocumentState&) = delete;
    DocumentState& operator=(const DocumentState&) = delete;

    xmlDoc* Document() const { return m_document; }
    // Whether the node belongs to the document's current tree (attached or detached).
    bool OwnsNode(const xmlNode* node) const { return node->doc == m_document; }

    XmlNode MakeHandle(xmlNode* node);
    void Retain(xmlNode* node);
    void Release(xmlNode* node);

    // Takes a parsed document as the new tree.
    void ReplaceTree(xmlDoc* document);

    // The unlinked node now stands outside the tree; freed at once when no handle reaches it.
    void AddDetached(xmlNode* root);
    // A detached node is being linked into the tree.
    void RemoveDetached(xmlNode* root);

    bool prohibitDtd = true;
    XmlParseError parseError;
    std::shared_ptr<SchemaCacheState> schemas;

private:
    void CollectIfUnreferenced(xmlNode* root);
    void FreeTree(xmlDoc* document);
    void FreeRetiredIfUnreferenced(xmlDoc* document);

    xmlDoc* m_document;
    std::unordered_map<const xmlDoc*, std::size_t> m_handlesPerTree;
    std::vector<xmlDoc*> m_retired;
    std::unordered_set<xmlNode*> m_detached;
};

// The node's handle count, kept in its _private field.
std::size_t HandleCount(const xmlNode* node);

} // namespace platform::xml::detail
