// CKRNScannerSettingsBase: the supported and current documents given out, the current settings updated and
// derived, and the buttons the document sources disable.
#include "lld/settings/model/ScannerSettingsBase.h"

#include "interfaces/SettingsDocumentPaths.h"
#include "platform/advapi32/registry/registry.h"
#include "support/log/LogLine.h"

namespace {

// Derives the current settings from the supported document and gives out both as text. The two
// update methods differ only in how they copy m_Store into a working store; both continue in
// DeriveCurrent, which prunes that copy and leaves m_Store whole. AdoptCurrent then has the
// derived engine convert the text before it replaces m_bstrCurrent, so a failure on the way keeps
// the previous text and its change count.
constexpr DWORD kDisableButtonsSourceBits = 0xC000;

} // namespace

CKRNScannerSettingsBase::CKRNScannerSettingsBase() : CLogClient(u"KRN ScannerSettingsBase") {
    m_Store.Initialize();
}

CKRNScannerSettingsBase::~CKRNScannerSettingsBase() {
    m_bstrCurrent.Empty();
    m_Store.Uninitialize();
}

bool CKRNScannerSettingsBase::UsesWideGammaTables() {
    return false;
}

void CKRNScannerSettingsBase::LogError(const WCHAR* pszFormat, const WCHAR* pszText) {
    ++m_ulErrorsLogged;
    KRN_LOG_ERROR(*this, pszFormat, pszText);
}

BSTR CKRNScannerSettingsBase::GetSupported() {
    if (!IsReady()) {
        return nullptr;
    }
    CComBSTR bstrXml;
    if (!m_Store.GetDocumentXML(bstrXml)) {
        return nullptr;
    }
    // Without Detach the local wrapper would free the string on return.
    return bstrXml.Detach();
}

BSTR CKRNScannerSettingsBase::GetCurrent() {
    return m_bstrCurrent.Copy();
}

std::u16string CKRNScannerSettingsBase::GetSelectedSettingsString() {
    return m_byAlternateSet != 0 ? m_strDocumentSource2 : m_strDocumentSource1;
}

bool CKRNScannerSettingsBase::UpdateCurrent() {
    if (!IsReady()) {
        return false;
    }
    // Through its text: what was written into the store in place is derived as it reads back.
    CComBSTR bstrSupported;
    if (!m_Store.GetDocumentXML(bstrSupported)) {
        return false;
    }
    CSettingsDocumentStore work;
    if (!work.LoadXML(bstrSupported)) {
        return false;
    }
    return DeriveCurrent(work);
}

bool CKRNScannerSettingsBase::UpdateCurrentAfterLoad() {
    if (!IsReady()) {
        return false;
    }
    CSettingsDocumentStore work;
    if (!work.LoadCopyOf(m_Store)) {
        return false;
    }
    return DeriveCurrent(work);
}

bool CKRNScannerSettingsBase::DeriveCurrent(CSettingsDocumentStore& work) {
    // The document element: the root's first child may be a comment or processing instruction.
    work.GoRoot();
    RemoveNonCurrentItems(&work);

    // Each round removes one element, so the document bounds the loop.
    for (;;) {
        // Every search starts again from the root, since the removal before it took away the node
        // the store stood on. The loop ends when no limits element is found, and also when a
        // removal fails, which would otherwise repeat forever.
        work.GoRoot();
        if (!work.SelectNode(settings_paths::Everywhere(settings_paths::kLimits).c_str()) ||
            !work.RemoveNode()) {
            break;
        }
    }

    CComBSTR bstrCurrent;
    if (!work.GetDocumentXML(bstrCurrent)) {
        return false;
    }
    return AdoptCurrent(bstrCurrent);
}

bool CKRNScannerSettingsBase::AdoptCurrent(const CComBSTR& bstrCurrent) {
    // Conversion comes first because it can fail; only text that has been converted is put in
    // force and counted as a change.
    if (!ConvertXmlToSettings(bstrCurrent)) {
        LogError(u"UpdateCurrent failed because ConvertXmlToSettings failed");
        return false;
    }
    m_bstrCurrent = bstrCurrent;
    ++m_ulCurrentChanges;
    return true;
}

DWORD CKRNScannerSettingsBase::GetDisableButtons() {
    // The model name completes the key, so m_strModel must be set before this is called.
    const std::u16string strKey = u"Software\\Morvaleen\\" + m_strModel;
    HKEY hKey = nullptr;
    // Reads the 32-bit registry view whatever the process is. A key that cannot be opened gives 0,
    // which disables nothing.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, strKey.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &hKey) !=
        ERROR_SUCCESS) {
        return 0;
    }
    DWORD dwType = 0;
    DWORD dwValue = 0;
    DWORD cbValue = sizeof(dwValue);
    const LSTATUS status = RegQueryValueExW(hKey, u"DisableButtons", nullptr, &dwType,
                                            reinterpret_cast<LPBYTE>(&dwValue), &cbValue);
    RegCloseKey(hKey);
    if (status != ERROR_SUCCESS || dwType != REG_DWORD || cbValue != sizeof(dwValue)) {
        return 0;
    }
    // Keeps bits 14 and 15 and drops the rest: a stored 0x4003 returns 0x4000.
    return dwValue & kDisableButtonsSourceBits;
}
