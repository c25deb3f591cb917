// MSXML6StoreTmpl: loading, selections, elements, attributes, texts and integers by XPath, saving, schemas
// and validation.
#include "support/xmlstore/MSXML6StoreTmpl.h"

#include <string>
#include <type_traits>
#include <utility>

#include "platform/atl/ccombstr.h"
#include "platform/text/unicode.h"
#include "support/log/LogLine.h"
#include "support/xmlstore/XmlStoreInteger.h"

using platform::xml::XmlDocument;
using platform::xml::XmlNode;
using platform::xml::XmlNodeType;
using platform::xml::XmlParseError;

namespace {

int LengthBeforeZero(const std::u16string& strText) {
    return static_cast<int>(platform::WideLength(strText.c_str()));
}

} // namespace

template <class T, class C> MSXML6StoreTmpl<T, C>::MSXML6StoreTmpl() {
    AdoptFeatureName(u"MSXML6StoreTmpl");
}

// The DOM takes the caller's text as it is, up to its first zero, as a copy into a BSTR would hold
// it; null is the empty text.
template <class T, class C> std::u16string_view MSXML6StoreTmpl<T, C>::TextView(const C* pszText) {
    return pszText != nullptr ? std::u16string_view(pszText) : std::u16string_view();
}

template <class T, class C> void MSXML6StoreTmpl<T, C>::AssignResult(T& value, std::u16string&& strText) {
    if constexpr (std::is_same_v<T, std::u16string>) {
        // What the flavour's AssignText would copy out of a BSTR of the text, without the BSTR: a
        // DOM text holds no zero, so the whole text is the part before the first zero.
        value = std::move(strText);
    } else if constexpr (std::is_same_v<T, CComBSTR>) {
        // The same for the BSTR flavour: copied by its length, with no search for a zero that a
        // DOM text cannot hold (a document's markup is long).
        value = CComBSTR(strText);
    } else {
        AssignText(value, _bstr_t(strText), true);
    }
}

template <class T, class C> int MSXML6StoreTmpl<T, C>::IntOfValue(const T& value) {
    bool bMustFree = false;
    const C* pszText = ValueText(value, bMustFree);
    const int iResult = ReadLeadingInt(pszText);
    if (bMustFree) {
        C* pszOwned = const_cast<C*>(pszText); // handed out to be freed by the flavour that made it
        FreeIntText(&pszOwned);
    }
    return iResult;
}

template <class T, class C>
template <class Operation>
bool MSXML6StoreTmpl<T, C>::WithIntText(int iValue, Operation operation) {
    C* pszBuffer = nullptr;
    struct Release {
        MSXML6StoreTmpl* store;
        C** buffer;
        ~Release() { store->FreeIntText(buffer); }
    } release{this, &pszBuffer};
    IntToText(&pszBuffer, iValue);
    return operation(pszBuffer);
}

template <class T, class C> bool MSXML6StoreTmpl<T, C>::QueryCurrentElement() {
    m_hrLast = m_CurrentNode.NodeType() == XmlNodeType::Element ? S_OK : E_NOINTERFACE;
    return m_hrLast == S_OK;
}

template <class T, class C> bool MSXML6StoreTmpl<T, C>::LoadXML(const C* pszXml) {
    this->Uninitialize();
    this->Initialize();
    if (!m_Document) {
        return false;
    }
    const std::u16string_view xml = TextView(pszXml);
    m_hrLast = m_Document.LoadXml(xml);
    const bool bLoaded = m_hrLast == S_OK;
    if (!bLoaded && LogLevelOn(*this, LogWord::Feature, LogEntryError)) {
        const std::u16string strTimeStamp = CLogInterface::GetTimeStamp();
        const XmlParseError error = m_Document.ParseError();
        if (error.errorCode != S_OK) {
            LogParseError(strTimeStamp, error);
        }
    }
    return bLoaded;
}

template <class T, class C> bool MSXML6StoreTmpl<T, C>::GetDocumentXML(T& value) {
    if (!m_Document) {
        return false;
    }
    XmlNode rootElement;
    if (m_Document.GetDocumentElement(rootElement) != S_OK || !rootElement) {
        return false;
    }
    std::u16string strXml;
    m_hrLast = rootElement.GetXml(strXml);
    // A root element whose markup cannot be read is a failure, not an empty document.
    if (m_hrLast != S_OK) {
        return false;
    }
    AssignResult(value, std::move(strXml));
    return true;
}

template <class T, class C> bool MSXML6StoreTmpl<T, C>::GetNodeXML(T& value) {
    if (!m_CurrentNode) {
        return false;
    }
    std::u16string strXml;
    m_hrLast = m_CurrentNode.GetXml(strXml);
    if (m_hrLast != S_OK) {
        return false;
    }
    AssignResult(value, std::move(strXml));
    return true;
}

template <class T, class C> bool MSXML6StoreTmpl<T, C>::SelectNode(const C* pszXPath) {
    const std::u16string_view path = TextView(pszXPath);
    return SelectNodes(path);
}

template <class T, class C> bool MSXML6StoreTmpl<T, C>::GetContextName(T& value) {
    if (!m_ContextNode && !this->GoRoot()) {
        return false;
    }
    std::u16string strName;
    m_hrLast = m_ContextNode.GetNodeName(strName);
    if (m_hrLast == S_OK) {
        AssignResult(value, std::move(strName));
    }
    return m_hrLast == S_OK;
}

template <class T, class C>
bool MSXML6StoreTmpl<T, C>::AddElementNS(const C* pszName, const C* pszNamespaceUri) {
    if (!m_Document) {
        return false;
    }
    const std::u16string_view name = TextView(pszName);
    const std::u16string_view namespaceUri = TextView(pszNamespaceUri);
    XmlNode element;
    m_hrLast = m_Document.CreateElement(name, namespaceUri, element);
    if (m_hrLast == S_OK && element) {
        // Without a position the element becomes the root element; a document that has one
        // already refuses a second.
        XmlNode parent = m_CurrentNode ? m_CurrentNode : m_Document.AsNode();
        XmlNode appended;
        m_hrLast = parent.AppendChild(element, &appended);
        if (m_hrLast == S_OK) {
            MoveTo(appended);
        }
    }
    return m_hrLast == S_OK;
}

template <class T, class C> bool MSXML6StoreTmpl<T, C>::AddElement(const C* pszName) {
    return AddElementNS(pszName, u"");
}

template <class T, class C> bool MSXML6StoreTmpl<T, C>::SetAttribute(const C* pszName, const C* pszValue) {
    if (!m_CurrentNode || !QueryCurrentElement()) {
        return false;
    }
    const std::u16string_view name = TextView(pszName);
    const std::u16string_view value = TextView(pszValue);
    return m_CurrentNode.SetAttribute(name, value) == S_OK;
}

template <class T, class C> bool MSXML6StoreTmpl<T, C>::GetAttribute(const C* pszName, T& value) {
    const std::u16string_view name = TextView(pszName);
    _bstr_t bstrText;
    if (!GetAttributeText(name, bstrText)) {
        return false;
    }
    AssignText(value, bstrText, true);
    return true;
}

template <class T, class C> bool MSXML6StoreTmpl<T, C>::SetAttributeInt(const C* pszName, int iValue) {
    return WithIntText(iValue, [&](const C* pszText) { return SetAttribute(pszName, pszText); });
}

template <class T, class C> int MSXML6StoreTmpl<T, C>::GetAttributeLength(const C* pszName) {
    if (!m_CurrentNode) {
        return 0;
    }
    const std::u16string_view name = TextView(pszName);
    XmlNode attribute;
    if (m_CurrentNode.GetAttributeNode(name, attribute) != S_OK) {
        return 0;
    }
    std::u16string strText;
    return attribute.GetText(strText) == S_OK ? LengthBeforeZero(strText) : 0;
}

template <class T, class C> int MSXML6StoreTmpl<T, C>::GetAttributeInt(const C* pszName, int iDefault) {
    T value{};
    if (!GetAttribute(pszName, value)) {
        return iDefault;
    }
    return IntOfValue(value);
}

template <class T, class C> bool MSXML6StoreTmpl<T, C>::RemoveAttribute(const C* pszName) {
    if (!m_CurrentNode || !QueryCurrentElement()) {
        return false;
    }
    const std::u16string_view name = TextView(pszName);
    return m_CurrentNode.RemoveAttribute(name) == S_OK;
}

template <class T, class C> bool MSXML6StoreTmpl<T, C>::SetText(const C* pszText) {
    if (!m_CurrentNode) {
        return false;
    }
    const std::u16string_view text = TextView(pszText);
    return m_CurrentNode.SetText(text) == S_OK;
}

template <class T, class C> bool MSXML6StoreTmpl<T, C>::SetTextAt(const C* pszXPath, const C* pszText) {
    if (!m_CurrentNode) {
        return false;
    }
    const std::u16string_view path = TextView(pszXPath);
    const std::u16string_view text = TextView(pszText);
    // A text that cannot be set (on the document node, for one) is a failure, not a success.
    XmlNode match;
    if (m_CurrentNode.SelectSingleNode(path, match) == S_OK) {
        return match.SetText(text) == S_OK;
    }
    std::u16string strName;
    if (m_CurrentNode.GetNodeName(strName) == S_OK && strName == path) {
        return m_CurrentNode.SetText(text) == S_OK;
    }
    // A missing child named by the whole path is made; a path that is no element name fails here.
    XmlNode element;
    m_hrLast = m_CurrentNode.OwnerDocument().CreateElement(path, u"", element);
    if (m_hrLast != S_OK || !element || element.SetText(text) != S_OK) {
        return false;
    }
    m_hrLast = m_CurrentNode.AppendChild(element);
    return m_hrLast == S_OK;
}

template <class T, class C> bool MSXML6StoreTmpl<T, C>::SetIntAt(const C* pszXPath, int iValue) {
    return WithIntText(iValue, [&](const C* pszText) { return SetTextAt(pszXPath, pszText); });
}

template <class T, class C> bool MSXML6StoreTmpl<T, C>::GetText(T& value) {
    if (!m_CurrentNode) {
        return false;
    }
    std::u16string strText;
    if (m_CurrentNode.GetText(strText) != S_OK) {
        return false;
    }
    AssignResult(value, std::move(strText));
    return true;
}

template <class T, class C> bool MSXML6StoreTmpl<T, C>::GetTextAt(const C* pszXPath, T& value) {
    if (!m_CurrentNode) {
        return false;
    }
    const std::u16string_view path = TextView(pszXPath);
    XmlNode match;
    if (m_CurrentNode.SelectSingleNode(path, match) != S_OK) {
        return false;
    }
    // A match whose text cannot be read is a failure, not an empty text.
    std::u16string strText;
    if (match.GetText(strText) != S_OK) {
        return false;
    }
    AssignResult(value, std::move(strText));
    return true;
}

template <class T, class C> int MSXML6StoreTmpl<T, C>::GetTextLengthAt(const C* pszXPath) {
    if (!m_CurrentNode) {
        return 0;
    }
    const std::u16string_view path = TextView(pszXPath);
    XmlNode match;
    if (m_CurrentNode.SelectSingleNode(path, match) != S_OK) {
        return 0;
    }
    std::u16string strText;
    return match.GetText(strText) == S_OK ? LengthBeforeZero(strText) : 0;
}

template <class T, class C> int MSXML6StoreTmpl<T, C>::GetIntAt(const C* pszXPath, int iDefault) {
    T value{};
    if (!GetTextAt(pszXPath, value)) {
        return iDefault;
    }
    return IntOfValue(value);
}

template <class T, class C> bool MSXML6StoreTmpl<T, C>::SaveFile(const C* pszPath) {
    if (!m_Document) {
        return false;
    }
    const std::u16string_view path = TextView(pszPath);
    return SUCCEEDED(m_Document.Save(path));
}

template <class T, class C> bool MSXML6StoreTmpl<T, C>::LoadFile(const C* pszPath) {
    this->Uninitialize();
    this->Initialize();
    if (!m_Document) {
        return false;
    }
    // Files may carry a document type declaration; it is never read from outside the file, and
    // the DOM bounds what its entities may expand to. Nothing validates while parsing.
    m_Document.SetProhibitDtd(false);
    const std::u16string_view path = TextView(pszPath);
    const HRESULT hr = m_Document.Load(path);
    // A file that does not load writes no line; its parse error stays with the empty document.
    return SUCCEEDED(hr) && m_Document.ParseError().errorCode == S_OK;
}

template <class T, class C>
bool MSXML6StoreTmpl<T, C>::AddSchema(const C* pszNamespaceUri, const C* pszSchemaXml) {
    if (!m_Document) {
        return false;
    }
    if (!m_SchemaCache) {
        m_hrLast = CreateSchemaCache(m_SchemaCache);
        if (FAILED(m_hrLast) || !m_SchemaCache) {
            KRN_LOG_ERROR(*this, u"MSXML6StoreTmpl::AddSchema failed, hr=%x\n",
                          static_cast<unsigned int>(m_hrLast));
            m_SchemaCache = {};
            return false;
        }
    }
    XmlDocument schema;
    m_hrLast = CreateDocument(schema);
    if (FAILED(m_hrLast) || !schema) {
        KRN_LOG_ERROR(*this, u"MSXML6Store::Initialize failed, hr=%x\n", static_cast<unsigned int>(m_hrLast));
        return false;
    }
    const std::u16string_view schemaXml = TextView(pszSchemaXml);
    if (schema.LoadXml(schemaXml) != S_OK) {
        if (LogLevelOn(*this, LogWord::Feature, LogEntryError)) {
            const std::u16string strTimeStamp = CLogInterface::GetTimeStamp();
            LogParseError(strTimeStamp, schema.ParseError());
        }
        return false;
    }
    const std::u16string_view namespaceUri = TextView(pszNamespaceUri);
    XmlParseError error;
    if (m_SchemaCache.Add(namespaceUri, schema, error) != S_OK) {
        if (LogLevelOn(*this, LogWord::Feature, LogEntryError)) {
            const std::u16string strSource(namespaceUri);
            _LogFmtError(u"Parse error in %s: %s\n", strSource.c_str(), error.reason.c_str());
        }
        return false;
    }
    return true;
}

template <class T, class C> bool MSXML6StoreTmpl<T, C>::RemoveSchemas() {
    if (!m_Document || !m_SchemaCache) {
        return false;
    }
    m_SchemaCache = {};
    return true;
}

template <class T, class C> bool MSXML6StoreTmpl<T, C>::Validate() {
    if (!m_Document || !m_SchemaCache) {
        return false;
    }
    m_Document.SetSchemas(m_SchemaCache);
    XmlParseError error;
    const HRESULT hr = m_Document.Validate(error);
    if (hr != S_OK && LogLevelOn(*this, LogWord::Feature, LogEntryError)) {
        const std::u16string strTimeStamp = CLogInterface::GetTimeStamp();
        LogParseError(strTimeStamp, error);
    }
    return hr == S_OK;
}

template class MSXML6StoreTmpl<std::u16string, WCHAR>;
template class MSXML6StoreTmpl<CComBSTR, WCHAR>;
