// Reset: the built-in supported-settings document, the registry switches that hide document
// sources, the device data and the current settings derived from them, or a copy of what an
// earlier reset with the same inputs derived (ResetCache.h).
#include "interfaces/SettingsDocumentPaths.h"
#include "lld/settings/model/ScannerSettingsBase.h"
#include "lld/settings/model/XmlResources.h"
#include "platform/kernel32/loader/modules.h"
#include "support/log/LogInterface.h"

namespace {

constexpr DWORD kHideAdfSource = 0x8000;

// Not "//Item[...]": with a predicate, libxml2 would first collect every node of the document and then
// each one's children; "/descendant::" selects the same items in the same order at half the cost.
const std::u16string kDocumentSources =
    settings_paths::Descendant(settings_paths::ItemNamed(settings_paths::kDocumentSourceName));

// A choice of how the document sources are used together: "//DocumentSourceModes//Value[.="mode"]".
std::u16string SourceModeChoice(std::u16string_view mode) {
    return settings_paths::Everywhere(settings_paths::kDocumentSourceModes) + u"//" + settings_paths::kValue +
           settings_paths::TextIs(mode);
}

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
    const DWORD dwDisable = GetDisableButtons();
    const std::optional<ResetInputs> inputs = CacheableResetInputs(bstrResource, dwDisable);
    if (inputs && ResetFromCache(*inputs)) {
        return true;
    }
    const ULONG ulErrorsBefore = m_ulErrorsLogged;

    m_Store.Uninitialize();
    m_Store.Initialize();
    bool bParsed = m_Store.LoadXML(bstrResource);
    if (bParsed) {
        HideDisabledDocumentSources(dwDisable);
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
    if (inputs && m_ulErrorsLogged == ulErrorsBefore) {
        CResetCache::Process().Keep(*inputs, m_Store, m_bstrCurrent, NvDataOutputs());
    }
    return true;
}

std::optional<std::u16string> CKRNScannerSettingsBase::NvDataInputs() {
    return std::nullopt;
}

std::u16string CKRNScannerSettingsBase::NvDataOutputs() {
    return {};
}

void CKRNScannerSettingsBase::RestoreNvDataOutputs(const std::u16string&) {}

std::optional<ResetInputs> CKRNScannerSettingsBase::CacheableResetInputs(const CComBSTR& bstrDocument,
                                                                         DWORD dwDisable) {
    // A traced ApplyNvData writes its entry and exit, which a served reset would leave out.
    const bool bTracing = (_getFeatureFlag() & LogEntryInfo) != 0 || (_getDataFlag() & LogEntryInfo) != 0;
    if (!m_bServeResetsFromCache || bTracing) {
        return std::nullopt;
    }
    std::optional<std::u16string> strNvData = NvDataInputs();
    if (!strNvData) {
        return std::nullopt;
    }
    return ResetInputs{std::u16string(BstrView(bstrDocument)), dwDisable, std::move(*strNvData)};
}

bool CKRNScannerSettingsBase::ResetFromCache(const ResetInputs& inputs) {
    CComBSTR bstrCurrent;
    std::u16string strOutputs;
    if (!IsReady() || !CResetCache::Process().Find(inputs, m_Store, bstrCurrent, strOutputs)) {
        return false;
    }
    RestoreNvDataOutputs(strOutputs);
    m_Store.GoRoot();
    if (!AdoptCurrent(bstrCurrent)) {
        LogError(u"Reset failed because UpdateCurrent() failed");
        return false;
    }
    return true;
}

void CKRNScannerSettingsBase::HideDisabledDocumentSources(DWORD dwDisable) {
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

    removeMatch(SourceModeChoice(settings_paths::kFixedMultiSourceMode));
    m_Store.GoRoot();
    if (m_Store.SelectNode(SourceModeChoice(settings_paths::kSingleSourceMode).c_str())) {
        m_Store.SetAttribute(settings_paths::kIsCurrentAttribute, settings_paths::kTrue);
        m_Store.SetAttribute(settings_paths::kIsDefaultAttribute, settings_paths::kTrue);
    }
}

bool CKRNScannerSettingsBase::HasTypedDocumentSources() {
    if (!m_Store.SelectNode(kDocumentSources.c_str())) {
        return false;
    }
    CComBSTR bstrType;
    if (!m_Store.GetAttribute(settings_paths::kTypeAttribute, bstrType)) {
        return false;
    }
    if (m_Store.GoNextMatch()) {
        CComBSTR bstrSecondType;
        return m_Store.GetAttribute(settings_paths::kTypeAttribute, bstrSecondType);
    }
    return true;
}
