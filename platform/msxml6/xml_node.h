// A node of an XML document, held by a shared handle.
//
// A handle keeps its document alive, and a node that has been removed from its tree (or created and
// not yet inserted) lives on while any handle reaches it: the settings engine removes nodes while it
// walks a selection and keeps saved positions, so a removed node must never be freed under them. A
// detached subtree is freed when the last handle into it goes.
//
// The DOM seen through these handles is the XPath data model: no XML declaration and no document
// type node among the document's children, and whitespace-only text dropped at load.
//
// Results follow the DOM's conventions: S_OK when done, S_FALSE when there is nothing to return
// (no parent, no match, no such attribute), an error HRESULT when the call cannot be made. Out
// values are changed only on S_OK. Every call that takes text refuses with E_INVALIDARG text that
// is not well-formed UTF-16 (a lone surrogate), and every call that puts text into the document
// also text that XML cannot hold, so that what the DOM accepts always loads again. A document and
// its nodes are used by one thread at a time; distinct documents may be used on distinct threads.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/msxml6/xml_node_type.h"
#include "platform/winapi/errors.h"

struct _xmlNode;

namespace platform::xml {

namespace detail {
class DocumentState;
}

class XmlDocument;
class XmlNodeList;

class XmlNode {
public:
    XmlNode() = default;
    XmlNode(const XmlNode& other);
    XmlNode(XmlNode&& other) noexcept;
    XmlNode& operator=(const XmlNode& other);
    XmlNode& operator=(XmlNode&& other) noexcept;
    ~XmlNode();

    explicit operator bool() const { return m_node != nullptr; }
    // True when both handles name the same node.
    bool operator==(const XmlNode& other) const { return m_node == other.m_node; }

    // Invalid for an empty handle.
    XmlNodeType NodeType() const;
    // The qualified name of an element or attribute, the target of a processing instruction, the
    // entity's name for a reference, else "#document", "#text", "#comment" or "#cdata-section".
    HRESULT GetNodeName(std::u16string& name) const;
    XmlDocument OwnerDocument() const;

    // The text of a node: for an element or the document the text and CDATA of all descendants
    // (comments and processing instructions left out), for other nodes their own content; leading
    // and trailing white space removed.
    HRESULT GetText(std::u16string& text) const;
    // Replaces an element's children by one text node (none for an empty text); sets the content of
    // a text, CDATA, comment or processing instruction node and the value of an attribute.
    // E_INVALIDARG for a comment text holding "--" or ending in "-", and an instruction's holding "?>".
    HRESULT SetText(std::u16string_view text);
    // The node's markup, without XML declaration.
    HRESULT GetXml(std::u16string& xml) const;

    HRESULT GetParentNode(XmlNode& parent) const;
    HRESULT GetFirstChild(XmlNode& child) const;
    HRESULT GetNextSibling(XmlNode& sibling) const;

    // XPath 1.0 from this node, without namespace prefixes. A path that gives no node set is an
    // error (E_FAIL); an empty list is S_OK for SelectNodes and S_FALSE for SelectSingleNode.
    HRESULT SelectNodes(std::u16string_view path, XmlNodeList& nodes) const;
    HRESULT SelectSingleNode(std::u16string_view path, XmlNode& node) const;

    // Inserts child as the last child of this node. A child from another document is copied into
    // this one (and taken out of its own tree), so the node inserted is the one given back in
    // appended. A child already in a tree is moved.
    HRESULT AppendChild(const XmlNode& child, XmlNode* appended = nullptr);
    // Takes oldChild out of this node's children; it stays valid as a detached node.
    HRESULT RemoveChild(const XmlNode& oldChild, XmlNode* removed = nullptr);
    // Puts newChild where oldChild was; oldChild becomes detached. Foreign nodes as in AppendChild.
    HRESULT ReplaceChild(const XmlNode& newChild, const XmlNode& oldChild, XmlNode* replaced = nullptr);
    // A detached copy in the same document; a shallow copy of an element keeps its attributes.
    HRESULT CloneNode(bool deep, XmlNode& copy) const;

    // Attributes of an element; other nodes have none (S_FALSE), and setting one fails with
    // E_NOINTERFACE as the element interface is missing. A new attribute beyond what a loaded
    // element may carry is refused with E_FAIL.
    HRESULT GetAttribute(std::u16string_view name, std::u16string& value) const;
    HRESULT GetAttributeNode(std::u16string_view name, XmlNode& attribute) const;
    HRESULT SetAttribute(std::u16string_view name, std::u16string_view value);
    // S_OK also when there was no such attribute.
    HRESULT RemoveAttribute(std::u16string_view name);

private:
    friend class detail::DocumentState;
    friend class XmlDocument;
    XmlNode(std::shared_ptr<detail::DocumentState> document, _xmlNode* node);

    void Reset();
    // Checks that child may be inserted here and gives the node to insert: child itself, or a copy
    // of a node from another document.
    HRESULT PrepareInsert(const XmlNode& child, const XmlNode* replaced, XmlNode& insert);
    // Unlinks the node from where it is, or takes it off the list of detached subtrees.
    void TakeOutOfPlace(_xmlNode* node);

    std::shared_ptr<detail::DocumentState> m_document;
    _xmlNode* m_node = nullptr;
};

} // namespace platform::xml
