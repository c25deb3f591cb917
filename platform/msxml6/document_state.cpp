// A document's shared state: the handle counts kept in the nodes' _private fields, and the freeing of
// detached subtrees once no handle reaches them.
#include "platform/msxml6/document_state.h"

#include <algorithm>

#include "platform/msxml6/dom_view.h"
#include "platform/msxml6/libxml2_init.h"
#include "platform/msxml6/schema_cache_state.h"

namespace platform::xml::detail {
namespace {

// A node's _private counts the handles on it; the document node's _private counts the handles
// into its whole tree (the document node is never freed on its own, so it needs no count of its
// own).
std::size_t CountOf(const void* privateField) {
    // The pointer's value is the count itself and is not dereferenced, so the null that libxml2
    // leaves in a new node reads as zero handles.
    return reinterpret_cast<std::size_t>(privateField);
}

void* AsPrivate(std::size_t count) {
    return reinterpret_cast<void*>(count);
}

bool IsDocumentNode(const xmlNode* node) {
    return node->type == XML_DOCUMENT_NODE;
}

std::size_t TreeHandles(const xmlDoc* document) {
    return CountOf(document->_private);
}

// Walks the subtree, root included, with its own stack, so a deeply nested tree cannot exhaust the
// call stack. One handle on a descendant or an attribute is enough to return true.
bool SubtreeHasHandles(const xmlNode* root) {
    std::vector<const xmlNode*> stack{root};
    while (!stack.empty()) {
        const xmlNode* node = stack.back();
        stack.pop_back();
        if (HandleCount(node) != 0) {
            return true;
        }
        if (node->type == XML_ENTITY_REF_NODE) {
            continue; // its children belong to the entity declaration
        }
        for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
            stack.push_back(child);
        }
        if (node->type != XML_ELEMENT_NODE) {
            continue;
        }
        // Attributes hang off properties, not children. The field is read for elements only, since
        // an xmlAttr is another struct that shares just its leading fields with xmlNode.
        for (const xmlAttr* attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
            stack.push_back(reinterpret_cast<const xmlNode*>(attribute));
        }
    }
    return false;
}

void FreeDetachedNode(xmlNode* root) {
    if (root->type == XML_ATTRIBUTE_NODE) {
        xmlFreeProp(reinterpret_cast<xmlAttr*>(root));
        return;
    }
    xmlFreeNode(root);
}

} // namespace

std::size_t HandleCount(const xmlNode* node) {
    return CountOf(node->_private);
}

std::shared_ptr<DocumentState> DocumentState::Create() {
    EnsureLibxml2Initialised();
    xmlDoc* document = xmlNewDoc(BAD_CAST "1.0");
    if (document == nullptr) {
        return nullptr;
    }
    try {
        return std::make_shared<DocumentState>(document);
    } catch (...) {
        // No DocumentState owns the document when make_shared throws, so it is freed here.
        xmlFreeDoc(document);
        return nullptr;
    }
}

DocumentState::DocumentState(xmlDoc* document) : m_document(document) {
    m_document->_private = nullptr;
}

DocumentState::~DocumentState() {
    // Detached nodes go first: freeing a node consults its document's dictionary to tell which
    // strings the node owns, so the document must still exist.
    for (xmlNode* root : m_detached) {
        FreeDetachedNode(root);
    }
    for (xmlDoc* retired : m_retired) {
        xmlFreeDoc(retired);
    }
    xmlFreeDoc(m_document);
}

XmlNode DocumentState::MakeHandle(xmlNode* node) {
    return XmlNode(shared_from_this(), node);
}

// Adds one to the node's count and one to its tree's. For the document node both are the same
// field, so the first step is skipped: one handle on an element and one on its document leave 1 in
// the element and 2 in the document.
void DocumentState::Retain(xmlNode* node) {
    if (!IsDocumentNode(node)) {
        node->_private = AsPrivate(HandleCount(node) + 1);
    }
    if (node->doc != nullptr) {
        node->doc->_private = AsPrivate(TreeHandles(node->doc) + 1);
    }
}

// Undoes one earlier Retain; without one the unsigned count would wrap. The last handle on a node
// may free the detached subtree it stands in, and the last handle into a retired tree frees that
// tree.
void DocumentState::Release(xmlNode* node) {
    // Read now, because node may be gone by the time the tree's count goes down.
    xmlDoc* tree = node->doc;
    if (!IsDocumentNode(node)) {
        const std::size_t count = HandleCount(node) - 1;
        node->_private = AsPrivate(count);
        if (count == 0) {
            xmlNode* root = TopOf(node);
            if (!IsDocumentNode(root)) {
                CollectIfUnreferenced(root); // may free node
            }
        }
    }
    if (tree == nullptr) {
        return;
    }
    tree->_private = AsPrivate(TreeHandles(tree) - 1);
    if (tree != m_document) {
        FreeRetiredIfUnreferenced(tree);
    }
}

// Text cached at revision 4 is refused once Changed has made that 5. The pointer leads to
// m_cachedRootXml itself, so the next CacheRootXml overwrites what it shows.
const std::u16string* DocumentState::CachedRootXml(const xmlNode* root) const {
    return root == m_cachedRoot && m_revision == m_cachedRevision ? &m_cachedRootXml : nullptr;
}

void DocumentState::CacheRootXml(const xmlNode* root, const std::u16string& xml) {
    m_cachedRootXml = xml;
    m_cachedRoot = root;
    m_cachedRevision = m_revision;
}

void DocumentState::ReplaceTree(xmlDoc* document) {
    Changed();
    // Room is made before the trees are swapped, so the push_back below cannot throw and lose the
    // old tree.
    m_retired.reserve(m_retired.size() + 1);
    document->_private = nullptr;
    xmlDoc* old = m_document;
    m_document = document;
    if (TreeHandles(old) == 0) {
        FreeTree(old);
        return;
    }
    m_retired.push_back(old);
}

// The root may already be freed when this returns, so a caller that goes on using it must hold a
// handle in the subtree.
void DocumentState::AddDetached(xmlNode* root) {
    m_detached.insert(root);
    CollectIfUnreferenced(root);
}

// Without this a node linked into the tree would be freed twice, once through m_detached and once
// with the tree.
void DocumentState::RemoveDetached(xmlNode* root) {
    m_detached.erase(root);
}

void DocumentState::CollectIfUnreferenced(xmlNode* root) {
    const auto found = m_detached.find(root);
    if (found == m_detached.end() || SubtreeHasHandles(root)) {
        return;
    }
    m_detached.erase(found);
    FreeDetachedNode(root);
}

// Needs a tree whose count is zero. Retain counts by node->doc, so that zero covers the tree's
// detached subtrees too, and they are freed with it.
void DocumentState::FreeTree(xmlDoc* document) {
    for (auto it = m_detached.begin(); it != m_detached.end();) {
        if ((*it)->doc != document) {
            ++it;
            continue;
        }
        FreeDetachedNode(*it);
        it = m_detached.erase(it);
    }
    xmlFreeDoc(document);
}

void DocumentState::FreeRetiredIfUnreferenced(xmlDoc* document) {
    if (TreeHandles(document) != 0) {
        return;
    }
    const auto found = std::find(m_retired.begin(), m_retired.end(), document);
    if (found == m_retired.end()) {
        return;
    }
    // Taken off the list before it is freed, or the destructor would free it again.
    m_retired.erase(found);
    FreeTree(document);
}

} // namespace platform::xml::detail
