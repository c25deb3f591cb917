// XmlNode: its type, name, text and markup, the walk to parent, children and siblings, selection, inserting,
// removing, replacing and cloning children, and attributes.
#include "platform/msxml6/xml_node.h"

#include <libxml/tree.h>
#include <libxml/valid.h>

#include <utility>
#include <vector>

#include "platform/msxml6/document_state.h"
#include "platform/msxml6/dom_view.h"
#include "platform/msxml6/node_text.h"
#include "platform/msxml6/tree_links.h"
#include "platform/msxml6/xml_document.h"
#include "platform/msxml6/xml_names.h"
#include "platform/msxml6/xml_node_list.h"
#include "platform/msxml6/xml_serializer.h"
#include "platform/msxml6/xml_strings.h"
#include "platform/msxml6/xpath_query.h"
#include "platform/text/unicode.h"

namespace platform::xml {
namespace {

// Implements node handles, each a shared document state paired with a libxml2 node that the handle
// retains for as long as it points there. Editing calls report Changed() to the state, then relink
// nodes directly; a node taken out of the tree is handed to AddDetached instead of being freed,
// since other handles may still point to it. Inserting goes through PrepareInsert, which checks
// the move and copies nodes from other trees, and then TakeOutOfPlace, which frees the node from
// its old position. Lookups that find nothing return S_FALSE and leave the output alone, and an
// empty handle gets E_POINTER from the calls that return an HRESULT.
bool IsElement(const xmlNode* node) {
    return node->type == XML_ELEMENT_NODE;
}

// Keeps a document to one element at its top level. With root a in place, appending b finds a and
// is refused; replacing a by b passes a as except and is allowed, and so is appending a itself
// again, which only moves it.
bool HasOtherDocumentElement(const xmlNode* document, const xmlNode* except) {
    for (const xmlNode* child = document->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && child != except) {
            return true;
        }
    }
    return false;
}

// Whether child may stand among parent's children in place of (or besides) the node replaced.
bool MayHoldChild(const xmlNode* parent, const xmlNode* child, const xmlNode* replaced) {
    // Text, CDATA and entity references need an element as parent, while comments and instructions
    // may also stand beside the document element. Attributes and documents end in the default
    // case, so they can never be inserted as children.
    switch (child->type) {
    case XML_ELEMENT_NODE:
        return parent->type == XML_ELEMENT_NODE ||
               (parent->type == XML_DOCUMENT_NODE &&
                !HasOtherDocumentElement(parent, replaced ? replaced : child));
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_ENTITY_REF_NODE:
        return parent->type == XML_ELEMENT_NODE;
    case XML_PI_NODE:
    case XML_COMMENT_NODE:
        return parent->type == XML_ELEMENT_NODE || parent->type == XML_DOCUMENT_NODE;
    default:
        return false;
    }
}

// Entity references and namespaces of a copy resolve in the target document; a shallow copy of an
// element keeps its attributes and namespace declarations.
xmlNode* CopyInto(const xmlNode* node, xmlDoc* target, bool deep) {
    return xmlDocCopyNode(const_cast<xmlNode*>(node), target, deep ? 1 : 2);
}

// Sets an attribute's value as literal text (xmlNodeSetContent would read entity references in
// it), keeping the document's ID table in step.
bool SetAttributeValue(xmlAttr* attribute, const std::string& value) {
    // Made before anything is taken away, so running out of memory leaves the attribute with its
    // old value.
    xmlNode* text = xmlNewDocText(attribute->doc, detail::AsXmlChars(value));
    if (text == nullptr) {
        return false;
    }
    // The ID table is keyed by the attribute's value: the old entry has to go while the old value
    // is still in place, and the new one is added once the new text is linked.
    const bool isId = attribute->atype == XML_ATTRIBUTE_ID;
    if (isId) {
        xmlRemoveID(attribute->doc, attribute);
    }
    xmlFreeNodeList(attribute->children); // never exposed: no handle points there
    attribute->children = nullptr;
    attribute->last = nullptr;
    detail::LinkLastChild(reinterpret_cast<xmlNode*>(attribute), text);
    if (isId) {
        xmlAddID(nullptr, attribute->doc, detail::AsXmlChars(value), attribute);
    }
    return true;
}

// A comment cannot hold "--" nor end in "-", an instruction cannot hold "?>": such text would end
// the node early when the document is written.
bool EndsNodeEarly(xmlElementType type, const std::string& value) {
    switch (type) {
    case XML_COMMENT_NODE:
        // "a--b" and "a-" are refused, "a-b" passes. An empty comment is fine, and the empty check
        // also guards the call to back().
        return value.find("--") != std::string::npos || (!value.empty() && value.back() == '-');
    case XML_PI_NODE:
        return value.find("?>") != std::string::npos;
    default:
        return false;
    }
}

// The element's attribute of that qualified name; found stays null when there is none or the node
// is no element. E_INVALIDARG for a name that is not well-formed UTF-16.
HRESULT FindNamedAttribute(xmlNode* node, std::u16string_view name, xmlAttr*& found) {
    std::string qualifiedName;
    const HRESULT hr = detail::ToXmlChars(name, qualifiedName);
    if (FAILED(hr)) {
        return hr;
    }
    found = IsElement(node) ? detail::FindAttribute(node, qualifiedName) : nullptr;
    return S_OK;
}

// The last argument makes libxml2 put the text of entity references in place of the references. A
// null result, possible for an attribute without children, reads as an empty value; the library's
// string is copied and then freed here.
std::string AttributeValue(const xmlAttr* attribute) {
    xmlChar* value = xmlNodeListGetString(attribute->doc, attribute->children, 1);
    std::string result = value != nullptr ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return result;
}

} // namespace

// Both arguments must be non-null, as the body uses them unchecked. The Retain here is paired with
// the Release in Reset.
XmlNode::XmlNode(std::shared_ptr<detail::DocumentState> document, _xmlNode* node)
    : m_document(std::move(document)), m_node(node) {
    m_document->Retain(m_node);
}

XmlNode::XmlNode(const XmlNode& other) : m_document(other.m_document), m_node(other.m_node) {
    if (m_node != nullptr) {
        m_document->Retain(m_node);
    }
}

// Takes over the other handle's retain without counting again, and leaves that handle empty so
// that its destructor releases nothing.
XmlNode::XmlNode(XmlNode&& other) noexcept
    : m_document(std::move(other.m_document)), m_node(std::exchange(other.m_node, nullptr)) {}

XmlNode& XmlNode::operator=(const XmlNode& other) {
    // The copy retains the new node before the old one is released, so assigning a handle to
    // itself cannot drop the last hold on its node.
    XmlNode copy(other);
    *this = std::move(copy);
    return *this;
}

XmlNode& XmlNode::operator=(XmlNode&& other) noexcept {
    // Without this check a self-move would release the node and leave the handle empty.
    if (this != &other) {
        Reset();
        m_document = std::move(other.m_document);
        m_node = std::exchange(other.m_node, nullptr);
    }
    return *this;
}

XmlNode::~XmlNode() {
    Reset();
}

// The node is released before the document is let go, because this handle may be the last owner of
// the state that Release works on. A second call does nothing.
void XmlNode::Reset() {
    if (m_node != nullptr) {
        m_document->Release(m_node);
        m_node = nullptr;
    }
    m_document.reset();
}

XmlNodeType XmlNode::NodeType() const {
    return detail::TypeOf(m_node);
}

HRESULT XmlNode::GetNodeName(std::u16string& name) const {
    if (m_node == nullptr) {
        return E_POINTER;
    }
    name = detail::NameOf(m_node);
    return S_OK;
}

// Read from the handle and not from the tree, so a detached node still names its document. An
// empty handle gives an empty XmlDocument.
XmlDocument XmlNode::OwnerDocument() const {
    return XmlDocument(m_document);
}

HRESULT XmlNode::GetText(std::u16string& text) const {
    if (m_node == nullptr) {
        return E_POINTER;
    }
    text = Utf8ToUtf16(detail::TrimXmlSpace(detail::CollectText(m_node)));
    return S_OK;
}

HRESULT XmlNode::SetText(std::u16string_view text) {
    if (m_node == nullptr) {
        return E_POINTER;
    }
    // Reported before the checks below, so a refused text counts as a change too; the cost is that
    // GetXml may have to serialize the root again.
    m_document->Changed();
    std::string value;
    const HRESULT hr = detail::ToXmlContent(text, value);
    if (FAILED(hr)) {
        return hr;
    }
    if (EndsNodeEarly(m_node->type, value)) {
        return E_INVALIDARG;
    }
    switch (m_node->type) {
    case XML_ELEMENT_NODE:
        break;
    case XML_ATTRIBUTE_NODE:
        return SetAttributeValue(reinterpret_cast<xmlAttr*>(m_node), value) ? S_OK : E_OUTOFMEMORY;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
        xmlNodeSetContent(m_node, detail::AsXmlChars(value)); // these nodes have no children
        return S_OK;
    // Entity references and document nodes end here: their text cannot be set.
    default:
        return E_FAIL;
    }
    // The new text node exists before any child is removed, so running out of memory leaves the
    // element as it was. An empty text makes none: <a>x</a> turns into <a/>.
    xmlNode* replacement = nullptr;
    if (!value.empty()) {
        replacement = xmlNewDocText(m_node->doc, detail::AsXmlChars(value));
        if (replacement == nullptr) {
            return E_OUTOFMEMORY;
        }
    }
    // The old children live on, detached, while handles reach them.
    while (xmlNode* child = m_node->children) {
        // Unlinking moves m_node->children on to the next child, which is how the loop ends. It
        // also clears the parent, the mark by which TakeOutOfPlace later knows a detached node.
        xmlUnlinkNode(child);
        m_document->AddDetached(child);
    }
    if (replacement != nullptr) {
        detail::LinkLastChild(m_node, replacement);
    }
    return S_OK;
}

HRESULT XmlNode::GetXml(std::u16string& xml) const {
    if (m_node == nullptr) {
        return E_POINTER;
    }
    // The document element's markup is asked for again and again while the document stands still
    // (the settings engine hands its whole document out that way); made once for each change.
    const bool isRoot = m_node->type == XML_ELEMENT_NODE && m_node->doc == m_document->Document() &&
                        m_node->parent == reinterpret_cast<xmlNode*>(m_node->doc);
    // Only the element directly under the current tree's document node uses the cache. A handle to
    // the root of a tree that a later load replaced has another doc and is serialized each time.
    if (isRoot) {
        if (const std::u16string* cached = m_document->CachedRootXml(m_node)) {
            xml = *cached;
            return S_OK;
        }
    }
    std::string markup;
    if (!detail::SerializeNode(m_node, markup)) {
        return E_FAIL;
    }
    xml = Utf8ToUtf16(markup);
    if (isRoot) {
        m_document->CacheRootXml(m_node, xml);
    }
    return S_OK;
}

HRESULT XmlNode::GetParentNode(XmlNode& parent) const {
    if (m_node == nullptr) {
        return E_POINTER;
    }
    // An attribute has no parent in the DOM; its element is its owner.
    if (m_node->type == XML_ATTRIBUTE_NODE || m_node->parent == nullptr ||
        !detail::IsExposed(m_node->parent)) {
        // A detached node, an attribute and a node whose parent the DOM does not show all answer
        // the same way, so S_FALSE does not prove that the node is detached.
        return S_FALSE;
    }
    parent = m_document->MakeHandle(m_node->parent);
    return S_OK;
}

HRESULT XmlNode::GetFirstChild(XmlNode& child) const {
    if (m_node == nullptr) {
        return E_POINTER;
    }
    xmlNode* first = detail::FirstExposedChild(m_node);
    if (first == nullptr) {
        return S_FALSE;
    }
    child = m_document->MakeHandle(first);
    return S_OK;
}

// Walking the children means GetFirstChild and then this call until the result is no longer S_OK.
// A loop on SUCCEEDED would not end, since S_FALSE passes it and the handle stays on the last
// sibling.
HRESULT XmlNode::GetNextSibling(XmlNode& sibling) const {
    if (m_node == nullptr) {
        return E_POINTER;
    }
    xmlNode* next = detail::NextExposedSibling(m_node);
    if (next == nullptr) {
        return S_FALSE;
    }
    sibling = m_document->MakeHandle(next);
    return S_OK;
}

HRESULT XmlNode::SelectNodes(std::u16string_view path, XmlNodeList& nodes) const {
    if (m_node == nullptr) {
        return E_POINTER;
    }
    std::vector<xmlNode*> found;
    const HRESULT hr = detail::EvaluateXPath(m_node, path, found);
    if (FAILED(hr)) {
        return hr;
    }
    std::vector<XmlNode> handles;
    handles.reserve(found.size());
    // Each match gets its own handle, so the list is a snapshot: its nodes stay alive even if the
    // caller removes them from the tree while going through it.
    for (xmlNode* node : found) {
        handles.push_back(m_document->MakeHandle(node));
    }
    nodes = XmlNodeList(std::move(handles));
    return S_OK;
}

HRESULT XmlNode::SelectSingleNode(std::u16string_view path, XmlNode& node) const {
    if (m_node == nullptr) {
        return E_POINTER;
    }
    std::vector<xmlNode*> found;
    const HRESULT hr = detail::EvaluateXPath(m_node, path, found, 1);
    if (FAILED(hr)) {
        return hr;
    }
    // No match is S_FALSE here, whereas SelectNodes returns S_OK with an empty list.
    if (found.empty()) {
        return S_FALSE;
    }
    node = m_document->MakeHandle(found.front());
    return S_OK;
}

// On success insert holds a node of m_node's own tree that may become its child, but a node from
// the same tree is still in its old place. The caller must pass it to TakeOutOfPlace before
// linking it. The checks run before anything is copied or removed, so a refused insert leaves both
// trees alone.
HRESULT XmlNode::PrepareInsert(const XmlNode& child, const XmlNode* replaced, XmlNode& insert) {
    if (m_node == nullptr || child.m_node == nullptr) {
        return E_POINTER;
    }
    if (!MayHoldChild(m_node, child.m_node, replaced != nullptr ? replaced->m_node : nullptr)) {
        return E_FAIL;
    }
    // Compares trees, not document handles: a node kept from before a reload has another doc and
    // takes the copying path below.
    if (child.m_node->doc == m_node->doc) {
        // A node cannot become its own descendant.
        if (detail::IsAncestorOrSelf(child.m_node, m_node)) {
            return E_FAIL;
        }
        insert = child;
        return S_OK;
    }
    // From another document (or an earlier tree of this one): a copy comes in, the original leaves
    // its own tree.
    xmlNode* copy = CopyInto(child.m_node, m_node->doc, true);
    if (copy == nullptr) {
        return E_OUTOFMEMORY;
    }
    insert = m_document->MakeHandle(copy);
    m_document->AddDetached(copy);
    // The original leaves through its parent's RemoveChild, so its own document is told of the
    // change and keeps the node as detached. An original without a parent is already detached and
    // stays so. The caller's child handle goes on naming the original, not the copy.
    XmlNode original = child;
    XmlNode oldParent;
    if (original.GetParentNode(oldParent) == S_OK) {
        oldParent.RemoveChild(original);
    }
    return S_OK;
}

// A node without a parent is among the detached ones and must leave them before it is linked, or
// the state would go on treating it as detached. A node with a parent is only cut from its
// siblings.
void XmlNode::TakeOutOfPlace(_xmlNode* node) {
    if (node->parent == nullptr) {
        m_document->RemoveDetached(node);
        return;
    }
    xmlUnlinkNode(node);
}

HRESULT XmlNode::AppendChild(const XmlNode& child, XmlNode* appended) {
    XmlNode insert;
    const HRESULT hr = PrepareInsert(child, nullptr, insert);
    if (FAILED(hr)) {
        return hr;
    }
    m_document->Changed();
    // The node has to be out of its old place before it is linked again. Appending a child already
    // present therefore moves it: a, b, c becomes b, c, a when a is appended. xmlAddChild would
    // not do here, as it merges a text node into a neighbouring text and frees it while handles
    // still point there.
    TakeOutOfPlace(insert.m_node);
    detail::LinkLastChild(m_node, insert.m_node);
    if (appended != nullptr) {
        *appended = std::move(insert);
    }
    return S_OK;
}

HRESULT XmlNode::RemoveChild(const XmlNode& oldChild, XmlNode* removed) {
    if (m_node == nullptr || oldChild.m_node == nullptr) {
        return E_POINTER;
    }
    // The type is checked as well because libxml2 sets an attribute's parent to its element, so
    // the parent comparison alone would accept attributes as children.
    if (oldChild.m_node->type == XML_ATTRIBUTE_NODE || oldChild.m_node->parent != m_node) {
        return E_INVALIDARG;
    }
    m_document->Changed();
    XmlNode keep = oldChild; // the node stays alive through the call whatever the caller holds
    xmlUnlinkNode(keep.m_node);
    m_document->AddDetached(keep.m_node);
    if (removed != nullptr) {
        *removed = std::move(keep);
    }
    return S_OK;
}

HRESULT XmlNode::ReplaceChild(const XmlNode& newChild, const XmlNode& oldChild, XmlNode* replaced) {
    if (m_node == nullptr || newChild.m_node == nullptr || oldChild.m_node == nullptr) {
        return E_POINTER;
    }
    if (oldChild.m_node->type == XML_ATTRIBUTE_NODE || oldChild.m_node->parent != m_node) {
        return E_INVALIDARG;
    }
    m_document->Changed();
    XmlNode keep = oldChild;
    // Replacing a node by itself moves nothing and returns S_OK, with the node itself as the
    // replaced one.
    if (newChild.m_node != oldChild.m_node) {
        XmlNode insert;
        const HRESULT hr = PrepareInsert(newChild, &oldChild, insert);
        if (FAILED(hr)) {
            return hr;
        }
        // The new node leaves its old place first, while the old child still marks the position.
        // With children a, b, c, replacing a by c goes through a, b and ends as c, b.
        TakeOutOfPlace(insert.m_node);
        detail::ReplaceLinks(keep.m_node, insert.m_node);
        m_document->AddDetached(keep.m_node);
    }
    if (replaced != nullptr) {
        *replaced = std::move(keep);
    }
    return S_OK;
}

HRESULT XmlNode::CloneNode(bool deep, XmlNode& copy) const {
    if (m_node == nullptr) {
        return E_POINTER;
    }
    if (m_node->type == XML_DOCUMENT_NODE) {
        return E_NOTIMPL;
    }
    // The clone belongs to the tree of the cloned node, which after a reload may not be the
    // document's current one; PrepareInsert then copies it when it is inserted.
    xmlNode* made = CopyInto(m_node, m_node->doc, deep);
    if (made == nullptr) {
        return E_OUTOFMEMORY;
    }
    XmlNode handle = m_document->MakeHandle(made);
    m_document->AddDetached(made);
    copy = std::move(handle);
    return S_OK;
}

HRESULT XmlNode::GetAttribute(std::u16string_view name, std::u16string& value) const {
    if (m_node == nullptr) {
        return E_POINTER;
    }
    xmlAttr* attribute = nullptr;
    const HRESULT hr = FindNamedAttribute(m_node, name, attribute);
    // An attribute with an empty value gives S_OK and an empty string. S_FALSE stands for a
    // missing attribute and also for a node that is no element, where SetAttribute and
    // RemoveAttribute return E_NOINTERFACE.
    if (FAILED(hr) || attribute == nullptr) {
        return FAILED(hr) ? hr : S_FALSE;
    }
    value = Utf8ToUtf16(AttributeValue(attribute));
    return S_OK;
}

HRESULT XmlNode::GetAttributeNode(std::u16string_view name, XmlNode& attribute) const {
    if (m_node == nullptr) {
        return E_POINTER;
    }
    xmlAttr* found = nullptr;
    const HRESULT hr = FindNamedAttribute(m_node, name, found);
    if (FAILED(hr) || found == nullptr) {
        return FAILED(hr) ? hr : S_FALSE;
    }
    attribute = m_document->MakeHandle(reinterpret_cast<xmlNode*>(found));
    return S_OK;
}

HRESULT XmlNode::SetAttribute(std::u16string_view name, std::u16string_view value) {
    if (m_node == nullptr) {
        return E_POINTER;
    }
    if (!IsElement(m_node)) {
        return E_NOINTERFACE;
    }
    std::string qualifiedName;
    std::string text;
    HRESULT hr = detail::ToXmlContent(name, qualifiedName);
    if (SUCCEEDED(hr)) {
        hr = detail::ToXmlContent(value, text);
    }
    if (FAILED(hr)) {
        return hr;
    }
    m_document->Changed();
    // An existing attribute keeps its node and only its text changes, so handles from
    // GetAttributeNode see the new value. This path also skips the limit in AddAttribute: an
    // element with 1000 attributes can still change one of them, while adding another fails with
    // E_FAIL.
    if (xmlAttr* existing = detail::FindAttribute(m_node, qualifiedName)) {
        return SetAttributeValue(existing, text) ? S_OK : E_OUTOFMEMORY;
    }
    return detail::AddAttribute(m_node, qualifiedName, text);
}

HRESULT XmlNode::RemoveAttribute(std::u16string_view name) {
    if (m_node == nullptr) {
        return E_POINTER;
    }
    if (!IsElement(m_node)) {
        return E_NOINTERFACE;
    }
    xmlAttr* attribute = nullptr;
    const HRESULT hr = FindNamedAttribute(m_node, name, attribute);
    // A missing attribute returns S_OK here, so the result does not tell whether something was
    // removed.
    if (FAILED(hr) || attribute == nullptr) {
        return hr;
    }
    m_document->Changed();
    xmlNode* node = reinterpret_cast<xmlNode*>(attribute);
    // xmlUnlinkNode takes attributes too and cuts them from the element's property list. The
    // attribute is then kept as detached, because handles from GetAttributeNode may still point to
    // it.
    xmlUnlinkNode(node);
    m_document->AddDetached(node);
    return S_OK;
}

} // namespace platform::xml
