// Reset: the built-in supported-settings document, the registry switches that hide document
// sources, the device data and the current settings derived from them.
#include "interfaces/SettingsDocumentPaths.h"
#include "lld/settings/model/ScannerSettingsBase.h"
#include "lld/settings/model/XmlResources.h"
#include "platform/kernel32/loader/modules.h"

namespace {

constexpr DWORD kHideAdfSource = 0x8000;

const std::u16string kDocumentSources =
    u"//" + settings_paths::ItemNamed(settings_paths::kDocumentSourceName);

// The module this engine is built into: its resources hold the built-in documents.
HINSTANCE OwnModule() {
    return platform::ModuleFromAddress(reinterpret_cast<const void*>(&OwnModule));
}

} // namespace

bool CKRNScannerSettingsBase::Reset() {
    CComBSTR bstrResource;
    if (!LoadXmlResource(OwnModule(), bstrResource, m_uSupportedSettingsResource)) {
        LogError(u"Reset failed because CKRNBaseLLD::GetXMLfromResources(IDR_XML_SUPPORTED_SETTINGS) failed");
        return false;
    }
    return ResetFromDocument(bstrResource);
}

bool CKRNScannerSettingsBase::ResetFromDocument(const CComBSTR& bstrResource) {
    m_Store.Uninitialize();
    m_Store.Initialize();
    bool bParsed = m_Store.LoadXML(bstrResource);
    if (bParsed) {
        HideDisabledDocumentSources();
        bParsed = m_Store.GoRoot() && HasTypedDocumentSources();
    }
    if (!bParsed) {
        LogError(u"Reset failed because cannot parse IDR_XML_SUPPORTED_SETTINGS - %s", bstrResource.m_str);
        return false;
    }

    m_Store.GoRoot();
    if (!ApplyNvData()) {
        LogError(u"Reset failed because ApplyNvData() failed");
        return false;
    }
    if (!UpdateCurrent()) {
        LogError(u"Reset failed because UpdateCurrent() failed");
        return false;
    }
    return true;
}

void CKRNScannerSettingsBase::HideDisabledDocumentSources() {
    const DWORD dwDisable = GetDisableButtons();
    if (dwDisable == 0) {
        return;
    }
    m_Store.GoRoot();
    if (!m_Store.SelectNode(kDocumentSources.c_str())) {
        return;
    }
    int iSources = 1;
    while (iSources < 2 && m_Store.GoNextMatch()) {
        ++iSources;
    }
    if (iSources < 2) {
        return;
    }

    auto removeMatch = [this](const std::u16string& strQuery) {
        m_Store.GoRoot();
        return m_Store.SelectNode(strQuery.c_str()) && m_Store.RemoveNode();
    };
    bool bRemoved = false;
    if ((dwDisable & kHideAdfSource) != 0) {
        bRemoved = removeMatch(kDocumentSources + settings_paths::TypeIs(settings_paths::kFeederType));
    } else {
        bRemoved = removeMatch(kDocumentSources + settings_paths::TypeIs(settings_paths::kFlatbedType)) ||
                   removeMatch(kDocumentSources + settings_paths::TypeIs(settings_paths::kTrayType));
    }
    if (!bRemoved) {
        return;
    }

    removeMatch(u"//DocumentSourceModes//Value[.=\"FixedMultiSource\"]");
    m_Store.GoRoot();
    if (m_Store.SelectNode(u"//DocumentSourceModes//Value[.=\"SingleSource\"]")) {
        m_Store.SetAttribute(u"IsCurrent", u"true");
        m_Store.SetAttribute(u"IsDefault", u"true");
    }
}

bool CKRNScannerSettingsBase::HasTypedDocumentSources() {
    if (!m_Store.SelectNode(kDocumentSources.c_str())) {
        return false;
    }
    CComBSTR bstrType;
    if (!m_Store.GetAttribute(u"Type", bstrType)) {
        return false;
    }
    if (m_Store.GoNextMatch()) {
        CComBSTR bstrSecondType;
        return m_Store.GetAttribute(u"Type", bstrSecondType);
    }
    return true;
}
