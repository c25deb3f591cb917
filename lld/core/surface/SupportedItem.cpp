// The look-up that the control-surface operations share: the item a caller's XPath names in the
// model's supported-settings document.
#include "interfaces/ScanLLDResults.h"
#include "lld/core/scanner/EngineLLD.h"
#include "support/log/LogLine.h"
#include "support/xmlstore/MSXML6StoreSTL.h"

// On success the store is left standing on the selected item, ready for the caller to read
// attributes. A settings document that is absent or does not parse is LLD_DRIVER_FAILURE, while a
// path that selects nothing is the caller's LLD_INVALID_XML_VALUE.
LLDError CKRNEngineLLD::SelectSupportedItem(const WCHAR* pszOperation, BSTR strXPath, MSXML6StoreSTL& store) {
    CComBSTR bstrSupported;
    // Attach takes ownership, so the string is freed on each return.
    bstrSupported.Attach(m_Settings.GetSupported());
    if (!bstrSupported) {
        KRN_LOG_ERROR(*this, u"%s failed because GetSupported failed", pszOperation);
        return LLD_DRIVER_FAILURE;
    }
    if (!store.LoadXML(bstrSupported)) {
        KRN_LOG_ERROR(*this, u"%s failed because ParseXML failed", pszOperation);
        return LLD_DRIVER_FAILURE;
    }
    const WCHAR* pszXPath = strXPath != nullptr ? strXPath : u"";
    if (!store.SelectNode(pszXPath)) {
        KRN_LOG_ERROR(*this, u"%s failed because SetContext failed - %s", pszOperation, pszXPath);
        return LLD_INVALID_XML_VALUE;
    }
    return LLD_SUCCESS;
}

// The caller chooses the code and the complete log line for a missing attribute, because
// pszOperation is not added to that line. strValue counts only on LLD_SUCCESS.
LLDError CKRNEngineLLD::SelectSupportedItemAttribute(const WCHAR* pszOperation, BSTR strXPath,
                                                     MSXML6StoreSTL& store, const WCHAR* pszAttribute,
                                                     std::u16string& strValue, const WCHAR* pszMissingLine,
                                                     LLDError lMissing) {
    const LLDError lResult = SelectSupportedItem(pszOperation, strXPath, store);
    if (lResult != LLD_SUCCESS) {
        return lResult;
    }
    if (!store.GetAttribute(pszAttribute, strValue)) {
        LogError(pszMissingLine);
        return lMissing;
    }
    return LLD_SUCCESS;
}
