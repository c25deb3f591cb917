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
#include <cstdint>
#include <memory>
#include <string>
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

    // Every call that may change a tree of the document's (its content, where a node stands, a
    // load) counts here before it changes anything, so that text derived from the document can
    // tell it is stale.
    void Changed() { ++m_revision; }
    // The markup of the document element as an earlier GetXml made it, when nothing changed
    // since; null otherwise.
    const std::u16string* CachedRootXml(const xmlNode* root) const;
    void CacheRootXml(const xmlNode* root, const std::u16string& xml);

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
    std::uint64_t m_revision = 0;
    // The root's markup, valid while m_revision is m_cachedRevision and the root is m_cachedRoot.
    const xmlNode* m_cachedRoot = nullptr;
    std::uint64_t m_cachedRevision = 0;
    std::u16string m_cachedRootXml;
};

// The node's handle count, kept in its _private field.
std::size_t HandleCount(const xmlNode* node);

} // namespace platform::xml::detail
