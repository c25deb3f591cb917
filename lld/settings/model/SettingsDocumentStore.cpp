// CSettingsDocumentStore: whether it holds a document element, and a working copy made node by node.
#include "lld/settings/model/SettingsDocumentStore.h"

using platform::xml::XmlNode;

bool CSettingsDocumentStore::HasDocumentElement() const {
    XmlNode element;
    return m_Document && m_Document.GetDocumentElement(element) == S_OK && element;
}

bool CSettingsDocumentStore::LoadCopyOf(const CSettingsDocumentStore& source) {
    Uninitialize();
    if (!source.HasDocumentElement() || !Initialize()) {
        return false;
    }
    XmlNode target = m_Document.AsNode();
    // The document's own children are few: the element and any comment or instruction around it.
    XmlNode node;
    HRESULT hr = source.m_Document.AsNode().GetFirstChild(node);
    while (hr == S_OK) {
        XmlNode copy;
        m_hrLast = m_Document.ImportNode(node, true, copy);
        const bool bCopied = m_hrLast == S_OK && copy && (m_hrLast = target.AppendChild(copy)) == S_OK;
        if (!bCopied) {
            Uninitialize();
            return false;
        }
        XmlNode next;
        hr = node.GetNextSibling(next);
        node = next;
    }
    return true;
}
