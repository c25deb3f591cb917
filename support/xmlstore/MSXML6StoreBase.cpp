// MSXML6StoreBase: the document's creation and release, positions moved, saved and restored, nodes removed
// and copied, and the current node's name and text.
#include "support/xmlstore/MSXML6StoreBase.h"

#include <new>
#include <string>

#include "platform/text/unicode.h"
#include "support/log/LogLine.h"
#include "support/xmlstore/XmlStoreInteger.h"

using platform::xml::XmlNode;

namespace {

const WCHAR kShowCaption[] = u"Document from Context";
const WCHAR kShowNoContext[] = u"Context is Null.";

// Lengths count UTF-16 units before the first zero.
int LengthBeforeZero(const std::u16string& strText) {
    return static_cast<int>(platform::WideLength(strText.c_str()));
}

} // namespace

MSXML6StoreBase::MSXML6StoreBase() {
    AdoptFeatureName(u"MSXML6StoreBase");
}

MSXML6StoreBase::~MSXML6StoreBase() {
    MSXML6StoreBase::Uninitialize();
}

bool MSXML6StoreBase::Initialize() {
    if (m_Document) {
        Uninitialize();
    }
    m_CurrentNode = {};
    m_ContextNode = {};
    m_hrLast = CreateDocument(m_Document);
    if (FAILED(m_hrLast) || !m_Document) {
        KRN_LOG_ERROR(*this, u"MSXML6StoreBase::Initialize failed, hr=%x\n",
                      static_cast<unsigned int>(m_hrLast));
        m_Document = {};
        m_SchemaCache = {};
        return false;
    }
    // Selection is XPath 1.0 in this DOM always; nothing to set.
    return true;
}

void MSXML6StoreBase::Uninitialize() {
    m_CurrentNode = {};
    m_ContextNode = {};
    m_Selection = {};
    m_Document = {};
    m_SchemaCache = {};
}

void MSXML6StoreBase::Destroy() {
    delete this;
}

bool MSXML6StoreBase::GoRoot() {
    if (!SelectNodes(u"/")) {
        return false;
    }
    // Lands on the document's first child of whatever kind: the root element, or a comment or
    // processing instruction before it.
    GoFirstChild();
    return true;
}

bool MSXML6StoreBase::GoParent() {
    if (!m_CurrentNode) {
        return false;
    }
    XmlNode parent;
    m_hrLast = m_CurrentNode.GetParentNode(parent);
    if (m_hrLast != S_OK || !parent) {
        return false;
    }
    MoveTo(parent);
    return true;
}

bool MSXML6StoreBase::GoFirstChild() {
    if (!m_ContextNode && !GoRoot()) {
        return false;
    }
    XmlNode child;
    m_hrLast = m_ContextNode.GetFirstChild(child);
    if (m_hrLast == S_OK && child) {
        MoveTo(child);
    }
    return m_hrLast == S_OK;
}

bool MSXML6StoreBase::GoNextSibling() {
    if (!m_ContextNode && !GoRoot()) {
        return false;
    }
    XmlNode sibling;
    m_hrLast = m_ContextNode.GetNextSibling(sibling);
    if (m_hrLast == S_OK && sibling) {
        MoveTo(sibling);
    }
    return m_hrLast == S_OK;
}

bool MSXML6StoreBase::GoNextMatch() {
    if (!m_CurrentNode || !m_Selection) {
        return false;
    }
    XmlNode match;
    m_hrLast = m_Selection.NextNode(match);
    if (m_hrLast == S_OK && match) {
        MoveTo(match);
    }
    return m_hrLast == S_OK;
}

int MSXML6StoreBase::GetNameLength() {
    if (!m_ContextNode && !GoRoot()) {
        return 0;
    }
    std::u16string strName;
    m_hrLast = m_ContextNode.GetNodeName(strName);
    return m_hrLast == S_OK ? LengthBeforeZero(strName) : 0;
}

MSXML6StoreBase* MSXML6StoreBase::StoreWithCurrentNode(XmlStoreRoot* pOther) {
    auto* pStore = dynamic_cast<MSXML6StoreBase*>(pOther);
    return pStore != nullptr && pStore->m_CurrentNode ? pStore : nullptr;
}

bool MSXML6StoreBase::AppendCopy(XmlStoreRoot* pOther) {
    MSXML6StoreBase* pSource = StoreWithCurrentNode(pOther);
    if (pSource == nullptr || !m_CurrentNode) {
        return false;
    }
    // The copy is made in this store's document at once: a copy made in the source's document would
    // be copied again on the way in. The node given back is the one now in this document.
    XmlNode copy;
    m_hrLast = m_CurrentNode.OwnerDocument().ImportNode(pSource->m_CurrentNode, true, copy);
    if (m_hrLast != S_OK || !copy) {
        return false;
    }
    XmlNode appended;
    m_hrLast = m_CurrentNode.AppendChild(copy, &appended);
    if (m_hrLast != S_OK || !appended) {
        return false;
    }
    MoveTo(appended);
    return true;
}

bool MSXML6StoreBase::ReplaceWithCopy(XmlStoreRoot* pOther) {
    MSXML6StoreBase* pSource = StoreWithCurrentNode(pOther);
    if (pSource == nullptr || !m_CurrentNode) {
        return false;
    }
    // The copy is made in this store's document, so the node that replaces the current one is the
    // copy itself and the store can move to it.
    XmlNode copy;
    m_hrLast = m_CurrentNode.OwnerDocument().ImportNode(pSource->m_CurrentNode, true, copy);
    if (m_hrLast != S_OK || !copy) {
        return false;
    }
    XmlNode parent;
    m_hrLast = m_CurrentNode.GetParentNode(parent);
    if (m_hrLast != S_OK || !parent) {
        return false;
    }
    XmlNode replaced;
    m_hrLast = parent.ReplaceChild(copy, m_CurrentNode, &replaced);
    if (m_hrLast == S_OK && replaced) {
        MoveTo(copy);
    }
    return m_hrLast == S_OK;
}

bool MSXML6StoreBase::RemoveNode() {
    if (!m_CurrentNode) {
        return false;
    }
    XmlNode parent;
    m_hrLast = m_CurrentNode.GetParentNode(parent);
    if (m_hrLast != S_OK || !parent) {
        return false;
    }
    // A removal the parent refuses is reported and the position stays, rather than claiming a
    // node gone that is still there.
    if (parent.RemoveChild(m_CurrentNode) != S_OK) {
        return false;
    }
    MoveTo(parent);
    return true;
}

XmlStorePosition* MSXML6StoreBase::SavePosition() {
    if (!m_CurrentNode) {
        return nullptr;
    }
    return new (std::nothrow) XmlStorePosition{m_CurrentNode, m_ContextNode, m_Selection};
}

void MSXML6StoreBase::FreePosition(XmlStorePosition* pPosition) {
    delete pPosition;
}

void MSXML6StoreBase::RestorePosition(XmlStorePosition* pPosition) {
    if (pPosition == nullptr) {
        return;
    }
    m_CurrentNode = pPosition->currentNode;
    m_ContextNode = pPosition->contextNode;
    m_Selection = pPosition->selection;
}

bool MSXML6StoreBase::SetInt(int iValue) {
    WCHAR szValue[31];
    WriteIntText(iValue, szValue, std::size(szValue));
    if (!m_CurrentNode) {
        return false;
    }
    return m_CurrentNode.SetText(szValue) == S_OK;
}

int MSXML6StoreBase::GetTextLength() {
    if (!m_CurrentNode) {
        return 0;
    }
    std::u16string strText;
    return m_CurrentNode.GetText(strText) == S_OK ? LengthBeforeZero(strText) : 0;
}

int MSXML6StoreBase::GetInt(int iDefault) {
    if (!m_CurrentNode) {
        return iDefault;
    }
    std::u16string strText;
    if (m_CurrentNode.GetText(strText) != S_OK) {
        return iDefault;
    }
    return ReadLeadingInt(strText.c_str());
}

void MSXML6StoreBase::ShowCurrent() {
    std::u16string strText = kShowNoContext;
    if (m_CurrentNode) {
        strText.clear();
        m_CurrentNode.GetXml(strText);
    }
    KRN_LOG_ERROR(*this, u"%s: %s\n", kShowCaption, strText.c_str());
}
