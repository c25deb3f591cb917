// Small readers of the stores' texts and attributes, compared as the settings documents compare
// them: exactly, case included, and a mark counts only with the text "true".
#pragma once

#include <string_view>

#include "lld/settings/model/ScannerSettingsBase.h"
#include "support/xmlstore/MSXML6Root.h"

// A client identifier that no XPath literal can quote.
inline constexpr WCHAR kBadIdentifierMessage[] =
    u"SetCurrent failed because an ID holds both quote characters";

inline bool AttributeIs(SettingsStore& store, const WCHAR* pszName, std::u16string_view value) {
    CComBSTR bstrValue;
    return store.GetAttribute(pszName, bstrValue) && BstrView(bstrValue) == value;
}

inline bool HasAttribute(SettingsStore& store, const WCHAR* pszName) {
    CComBSTR bstrValue;
    return store.GetAttribute(pszName, bstrValue);
}

// Whether the current node is an element (comments and texts have names beginning with '#').
inline bool OnElement(SettingsStore& store) {
    CComBSTR bstrName;
    return store.GetContextName(bstrName) && !BstrView(bstrName).starts_with(u'#');
}
