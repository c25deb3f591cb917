// XmlDocument: creation and load options, loading from text (UTF-16 checked first) and from files, saving,
// the document element, new and imported nodes, and validation against its schemas.
#include "platform/msxml6/xml_document.h"

#include <libxml/tree.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/core/prefix.h"
#include "platform/msxml6/document_state.h"
#include "platform/msxml6/file_bytes.h"
#include "platform/msxml6/schema_cache_state.h"
#include "platform/msxml6/xml_names.h"
#include "platform/msxml6/xml_parser.h"
#include "platform/msxml6/xml_schema_cache.h"
#include "platform/msxml6/xml_serializer.h"
#include "platform/msxml6/xml_strings.h"
#include "platform/text/unicode.h"

namespace platform::xml {
namespace {

// Puts the document-level operations on a state object that copies of a handle share. LoadXml and
// Load both end in TakeOutcome, which puts a new tree into that state and records the error, so
// input that does not parse replaces the old content too. The calls that make nodes build a
// libxml2 node, take a handle on it and register it as detached; linking it into the tree is left
// to XmlNode. A default-made XmlDocument has no state and gets E_POINTER from loading, saving,
// node making and validation, so Create comes first.
constexpr char16_t kByteOrderMark = u'\uFEFF';
// Compared with the buffer's capacity after a parse: the limit is 65,536 bytes, so a text of
// 100,000 ASCII letters makes LoadXml give the buffer back.
constexpr std::size_t kKeptConversionBytes = 64 * 1024;

struct DocumentDeleter {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
using DocumentPtr = std::unique_ptr<xmlDoc, DocumentDeleter>;

// A load that failed leaves the document empty, as the Windows DOM does.
HRESULT TakeOutcome(detail::DocumentState& state, detail::ParseOutcome outcome) {
    // Owned here until the state has taken the tree, so an early exit frees it. The parsed flag is
    // set before the reset below, after which document is non-null in both cases.
    DocumentPtr document(outcome.document);
    const bool parsed = document != nullptr;
    if (!parsed) {
        document.reset(xmlNewDoc(BAD_CAST "1.0"));
        if (document == nullptr) {
            // Without memory for an empty tree the old one stays in place, but the error of this
            // load is still recorded.
            state.parseError = outcome.error;
            return E_OUTOFMEMORY;
        }
    }
    state.ReplaceTree(document.get());
    document.release();
    state.parseError = parsed ? XmlParseError{} : std::move(outcome.error);
    // S_FALSE passes SUCCEEDED, so a caller has to compare with S_OK to notice a failed load.
    return parsed ? S_OK : S_FALSE;
}

bool IsWellFormed(std::u16string_view text) {
    return FindLoneSurrogate(text) == std::u16string_view::npos;
}

// Text that is not well-formed UTF-16 is refused where its lone surrogate stands, rather than
// parsed with U+FFFD in its place.
detail::ParseOutcome IllFormedText(std::u16string_view text, std::size_t at) {
    detail::ParseOutcome outcome =
        detail::ParseFailure(E_INVALIDARG, u"The text is not well-formed UTF-16: it holds a lone surrogate.");
    const std::u16string_view before = text.substr(0, at);
    const std::size_t lineStart = before.rfind(u'\n') + 1; // 0 when there is no line break
    outcome.error.line = static_cast<LONG>(1 + std::count(before.begin(), before.end(), u'\n'));
    outcome.error.linePos = static_cast<LONG>(at - lineStart + 1);
    return outcome;
}

} // namespace

XmlDocument::XmlDocument(std::shared_ptr<detail::DocumentState> state) : m_state(std::move(state)) {}

HRESULT XmlDocument::Create(XmlDocument& document) {
    std::shared_ptr<detail::DocumentState> state = detail::DocumentState::Create();
    if (state == nullptr) {
        return E_OUTOFMEMORY;
    }
    document = XmlDocument(std::move(state));
    return S_OK;
}

// Takes effect at the next load, which copies the flag into its parse options; a tree already
// loaded is not checked again.
void XmlDocument::SetProhibitDtd(bool prohibit) {
    if (m_state != nullptr) {
        m_state->prohibitDtd = prohibit;
    }
}

bool XmlDocument::ProhibitDtd() const {
    return m_state == nullptr || m_state->prohibitDtd;
}

HRESULT XmlDocument::LoadXml(std::u16string_view text) {
    if (m_state == nullptr) {
        return E_POINTER;
    }
    // Dropped before the conversion, so the position of a lone surrogate counts from the character
    // after the mark. One mark is removed, not a run of them.
    if (!text.empty() && text.front() == kByteOrderMark) {
        text.remove_prefix(1);
    }
    // Each thread converts its texts in one buffer, kept between loads unless a large text grew it.
    thread_local std::string t_utf8;
    const std::size_t lone = Utf16ToUtf8Checked(text, t_utf8);
    if (lone != std::u16string_view::npos) {
        return TakeOutcome(*m_state, IllFormedText(text, lone));
    }
    detail::ParseOptions options;
    options.prohibitDtd = m_state->prohibitDtd;
    // The bytes are UTF-8 by now, whatever the text's own declaration says; a declared "utf-16"
    // must not steer the decoding. Load leaves this option alone because a file's bytes arrive as
    // they were stored.
    options.inputIsUtf8 = true;
    detail::ParseOutcome outcome = detail::ParseXml(t_utf8, options);
    if (t_utf8.capacity() > kKeptConversionBytes) {
        std::string().swap(t_utf8);
    }
    return TakeOutcome(*m_state, std::move(outcome));
}

HRESULT XmlDocument::Load(std::u16string_view path) {
    if (m_state == nullptr) {
        return E_POINTER;
    }
    // A bad path goes through TakeOutcome as an unreadable file does, so either one empties the
    // document. Save only returns E_INVALIDARG for such a path.
    if (!IsWellFormed(path)) {
        return TakeOutcome(*m_state,
                           detail::ParseFailure(E_INVALIDARG, u"The path is not well-formed UTF-16."));
    }
    detail::ParseOutcome outcome;
    std::string bytes;
    if (!detail::ReadWholeFile(ToHostPath(path), bytes, outcome.error)) {
        return TakeOutcome(*m_state, std::move(outcome));
    }
    detail::ParseOptions options;
    options.prohibitDtd = m_state->prohibitDtd;
    return TakeOutcome(*m_state, detail::ParseXml(bytes, options));
}

// A handle without state returns the same default value that a successful load stores, so this
// call alone does not tell the two apart.
XmlParseError XmlDocument::ParseError() const {
    return m_state != nullptr ? m_state->parseError : XmlParseError{};
}

HRESULT XmlDocument::Save(std::u16string_view path) const {
    if (m_state == nullptr) {
        return E_POINTER;
    }
    if (!IsWellFormed(path)) {
        return E_INVALIDARG;
    }
    // The whole document is serialized in memory first, so a failure there leaves an existing file
    // untouched.
    std::string bytes;
    if (!detail::SerializeDocumentFile(m_state->Document(), bytes)) {
        return E_FAIL;
    }
    return detail::WriteWholeFile(ToHostPath(path), bytes);
}

HRESULT XmlDocument::GetXml(std::u16string& xml) const {
    if (m_state == nullptr) {
        return E_POINTER;
    }
    return AsNode().GetXml(xml);
}

XmlNode XmlDocument::AsNode() const {
    if (m_state == nullptr) {
        return {};
    }
    // libxml2 gives xmlDoc the same leading fields as xmlNode, type among them, which is what
    // makes this cast work. Code that receives the node must look at its type before it uses
    // fields that only elements have.
    return m_state->MakeHandle(reinterpret_cast<xmlNode*>(m_state->Document()));
}

HRESULT XmlDocument::GetDocumentElement(XmlNode& element) const {
    if (m_state == nullptr) {
        return E_POINTER;
    }
    xmlNode* root = xmlDocGetRootElement(m_state->Document());
    if (root == nullptr) {
        return S_FALSE;
    }
    element = m_state->MakeHandle(root);
    return S_OK;
}

HRESULT XmlDocument::CreateElement(std::u16string_view name, std::u16string_view namespaceUri,
                                   XmlNode& element) {
    if (m_state == nullptr) {
        return E_POINTER;
    }
    std::string utf8Name;
    std::string utf8Uri;
    HRESULT hr = detail::ToXmlContent(name, utf8Name);
    if (SUCCEEDED(hr)) {
        hr = detail::ToXmlContent(namespaceUri, utf8Uri);
    }
    xmlNode* made = nullptr;
    if (SUCCEEDED(hr)) {
        hr = detail::MakeElement(m_state->Document(), utf8Name, utf8Uri, made);
    }
    if (FAILED(hr)) {
        return hr;
    }
    // The handle comes before AddDetached because detached nodes live on only while handles reach
    // them. The caller's variable is assigned last, so it keeps its old node when an earlier step
    // fails.
    XmlNode handle = m_state->MakeHandle(made);
    m_state->AddDetached(made);
    element = std::move(handle);
    return S_OK;
}

HRESULT XmlDocument::CreateTextNode(std::u16string_view text, XmlNode& node) {
    if (m_state == nullptr) {
        return E_POINTER;
    }
    std::string value;
    const HRESULT hr = detail::ToXmlContent(text, value);
    if (FAILED(hr)) {
        return hr;
    }
    xmlNode* made = xmlNewDocText(m_state->Document(), detail::AsXmlChars(value));
    if (made == nullptr) {
        return E_OUTOFMEMORY;
    }
    XmlNode handle = m_state->MakeHandle(made);
    m_state->AddDetached(made);
    node = std::move(handle);
    return S_OK;
}

HRESULT XmlDocument::ImportNode(const XmlNode& node, bool deep, XmlNode& copy) {
    if (m_state == nullptr || node.m_node == nullptr) {
        return E_POINTER;
    }
    if (node.m_node->type == XML_DOCUMENT_NODE) {
        return E_NOTIMPL;
    }
    // In libxml2, 1 copies the node with its whole subtree, and 2 copies an element with its
    // attributes and namespace declarations but without children. The source node stays where it
    // is.
    xmlNode* made = xmlDocCopyNode(node.m_node, m_state->Document(), deep ? 1 : 2);
    if (made == nullptr) {
        return E_OUTOFMEMORY;
    }
    XmlNode handle = m_state->MakeHandle(made);
    m_state->AddDetached(made);
    copy = std::move(handle);
    return S_OK;
}

void XmlDocument::SetSchemas(const XmlSchemaCache& schemas) {
    if (m_state != nullptr) {
        m_state->schemas = schemas.m_state;
    }
}

XmlSchemaCache XmlDocument::Schemas() const {
    XmlSchemaCache cache;
    if (m_state != nullptr) {
        cache.m_state = m_state->schemas;
    }
    return cache;
}

// Violations go to the caller's error; the stored error that ParseError() returns keeps describing
// the last load.
HRESULT XmlDocument::Validate(XmlParseError& error) const {
    if (m_state == nullptr) {
        return E_POINTER;
    }
    if (m_state->schemas == nullptr) {
        error = XmlParseError{E_FAIL, 0, 0, u"The document has no schemas to validate against."};
        return E_FAIL;
    }
    return m_state->schemas->Validate(m_state->Document(), error);
}

} // namespace platform::xml
