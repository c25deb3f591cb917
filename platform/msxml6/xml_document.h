// An XML document, held by a shared handle: copies name the same document.
//
// Loading follows the Windows DOM's defaults: whitespace-only text nodes are dropped, a document
// type declaration is refused unless SetProhibitDtd(false) allowed it, and nothing is ever fetched
// from the network or from other files (external DTDs and external entities stay unread). Internal
// entities are kept as entity references; a document whose entity references would expand to more
// than a fixed budget of text is refused, so a hostile DTD fails quickly.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/msxml6/xml_node.h"
#include "platform/msxml6/xml_parse_error.h"
#include "platform/winapi/errors.h"

namespace platform::xml {

namespace detail {
class DocumentState;
}

class XmlSchemaCache;

class XmlDocument {
public:
    XmlDocument() = default;

    // A new empty document (no root element); E_OUTOFMEMORY when it cannot be made.
    static HRESULT Create(XmlDocument& document);

    explicit operator bool() const { return m_state != nullptr; }
    bool operator==(const XmlDocument& other) const { return m_state == other.m_state; }

    // True by default. When false, a document type declaration is accepted; it is still never
    // loaded from outside the text.
    void SetProhibitDtd(bool prohibit);
    bool ProhibitDtd() const;

    // Parses UTF-16 text: a leading byte-order mark is dropped and a declared encoding ignored.
    // S_OK when it parsed; S_FALSE when it did not, the document then empty and ParseError()
    // telling why. Text that is not well-formed UTF-16 and an element with more than a thousand
    // attributes fail the same way. Node handles into the previous content stay valid (detached
    // from the document).
    HRESULT LoadXml(std::u16string_view text);
    // The same for a file named by a Windows-style path; its encoding comes from its byte-order
    // mark or declaration. A missing file is a failure like a parse error.
    HRESULT Load(std::u16string_view path);
    // The error of the last load; errorCode S_OK after a successful one.
    XmlParseError ParseError() const;

    // Writes the document as UTF-8 with an XML declaration.
    HRESULT Save(std::u16string_view path) const;
    // The document's children as markup, without XML declaration.
    HRESULT GetXml(std::u16string& xml) const;

    // The document node, from which "/" and relative paths select.
    XmlNode AsNode() const;
    HRESULT GetDocumentElement(XmlNode& element) const;

    // A new detached element; with a namespace URI, in that namespace (the prefix, if any, taken
    // from the qualified name). E_INVALIDARG when the name is not an XML name or the namespace
    // could not be declared in a document that loads again; CreateTextNode refuses text XML cannot
    // hold in the same way.
    HRESULT CreateElement(std::u16string_view name, std::u16string_view namespaceUri, XmlNode& element);
    HRESULT CreateTextNode(std::u16string_view text, XmlNode& node);
    // A detached copy, owned by this document, of a node of any document.
    HRESULT ImportNode(const XmlNode& node, bool deep, XmlNode& copy);

    // The schema cache that Validate checks against. The document keeps its own reference.
    void SetSchemas(const XmlSchemaCache& schemas);
    XmlSchemaCache Schemas() const;
    // S_OK when the document element and its content are valid against the schema of the document
    // element's namespace; S_FALSE with the first violation in error when not (also when the cache
    // has no schema for that namespace or there is no document element); E_FAIL without schemas.
    HRESULT Validate(XmlParseError& error) const;

private:
    friend class XmlNode;
    friend class XmlSchemaCache;
    explicit XmlDocument(std::shared_ptr<detail::DocumentState> state);

    std::shared_ptr<detail::DocumentState> m_state;
};

} // namespace platform::xml
