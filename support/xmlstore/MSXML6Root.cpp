// MSXML6Root: creating the document and schema cache, moving the position, selections, attribute texts, and
// parse errors logged.
#include "support/xmlstore/MSXML6Root.h"

#include "platform/kernel32/process/threads.h"
#include "platform/text/format.h"
#include "support/log/LogLine.h"

using platform::xml::XmlDocument;
using platform::xml::XmlNode;
using platform::xml::XmlParseError;
using platform::xml::XmlSchemaCache;

// The view points into the BSTR's own memory and is good only while that BSTR lives unchanged. Its
// length comes from the BSTR, so a zero inside the text does not end it.
std::u16string_view BstrView(BSTR bstr) {
    return bstr != nullptr ? std::u16string_view(bstr, SysStringLen(bstr)) : std::u16string_view();
}

MSXML6Root::MSXML6Root() : CLogClient(u"MSXML6Root") {}

HRESULT MSXML6Root::CreateDocument(XmlDocument& document) {
    return XmlDocument::Create(document);
}

HRESULT MSXML6Root::CreateSchemaCache(XmlSchemaCache& cache) {
    return XmlSchemaCache::Create(cache);
}

// Both nodes move together because the store's steps read different ones: GoFirstChild and
// GoNextSibling start from the context node, GoParent and the text routines from the current node.
void MSXML6Root::MoveTo(const XmlNode& node) {
    m_CurrentNode = node;
    m_ContextNode = node;
}

void MSXML6Root::LogParseError(const std::u16string& strTimeStamp, const XmlParseError& error) {
    const std::u16string strText = platform::FormatWide(u"Parse error in line %d: %s\n",
                                                        static_cast<int>(error.line), error.reason.c_str());
    // The entry is written directly below, so the level has to be tested here by hand.
    if (strText.empty() || !LogLevelOn(*this, LogWord::Feature, LogEntryError)) {
        return;
    }
    // One fetch, held for the call: the object may be withdrawn since the level test.
    WriteEntry(LogEntryError, GetFeatureName(), strTimeStamp.c_str(), strText.c_str());
}

// A relative path is searched from the current node; a path starting with "/", or any path while
// there is no current node, from the document's root element. The position changes only when a
// first match is fetched, and m_hrLast keeps the result of the last DOM call.
bool MSXML6Root::SelectNodes(std::u16string_view path) {
    // Handled before the selection is cleared, so going to the parent keeps the matches that
    // GoNextMatch still has to visit.
    if (path == u"..") {
        return GoParent();
    }
    m_Selection = {};
    if (m_CurrentNode && !path.starts_with(u'/')) {
        m_hrLast = m_CurrentNode.SelectNodes(path, m_Selection);
    } else {
        if (!m_Document) {
            return false;
        }
        XmlNode rootElement;
        m_hrLast = m_Document.GetDocumentElement(rootElement);
        if (m_hrLast != S_OK) {
            return false;
        }
        m_hrLast = rootElement.SelectNodes(path, m_Selection);
    }
    if (m_hrLast == S_OK && m_Selection) {
        XmlNode firstMatch;
        // Fetching the first match moves the list on, so GoNextMatch continues with the second.
        m_hrLast = m_Selection.NextNode(firstMatch);
        if (m_hrLast == S_OK) {
            MoveTo(firstMatch);
        }
    }
    return m_hrLast == S_OK;
}

// Reads from the current node without moving the position. When there is no current node or no
// such attribute, text keeps what it held.
bool MSXML6Root::GetAttributeText(std::u16string_view name, _bstr_t& text) {
    if (!m_CurrentNode) {
        return false;
    }
    XmlNode attribute;
    if (m_CurrentNode.GetAttributeNode(name, attribute) != S_OK) {
        return false;
    }
    std::u16string strValue;
    attribute.GetText(strValue);
    text = _bstr_t(strValue);
    return true;
}
