#include "lld/settings/nvdata/AppliedNvData.h"

#include <cstring>
#include <string_view>
#include <utility>

#include "support/xmlstore/MSXML6Root.h"

namespace {

// The document's text; false when the store cannot give it.
bool DocumentText(SettingsStore& store, CComBSTR& bstrText) {
    return store.GetDocumentXML(bstrText) && bstrText.m_str != nullptr;
}

} // namespace

bool CAppliedNvData::Holds(const std::u16string& strInputs, SettingsStore& store) const {
    if (!m_bHeld || strInputs != m_strInputs) {
        return false;
    }
    CComBSTR bstrText;
    if (!DocumentText(store, bstrText)) {
        return false;
    }
    // As bytes: the text is long, and the library's byte compare is the fastest there is.
    const std::u16string_view text = BstrView(bstrText);
    return text.size() == m_strDocument.size() &&
           std::memcmp(text.data(), m_strDocument.data(), text.size() * sizeof(char16_t)) == 0;
}

void CAppliedNvData::Remember(std::u16string strInputs, SettingsStore& store) {
    CComBSTR bstrText;
    if (!DocumentText(store, bstrText)) {
        Forget();
        return;
    }
    m_strInputs = std::move(strInputs);
    m_strDocument.assign(BstrView(bstrText));
    m_bHeld = true;
}

void CAppliedNvData::Forget() {
    m_bHeld = false;
    m_strInputs.clear();
    m_strDocument.clear();
}
