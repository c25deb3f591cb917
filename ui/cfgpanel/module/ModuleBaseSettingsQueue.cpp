// The fetch-edit-send sequence every writer uses, and the queue of changes that a single-shot
// timer applies together 500 ms after the last one.
#include <QAbstractItemView>
#include <QComboBox>

#include "interfaces/SettingsDocumentPaths.h"
#include "platform/comsupp/bstr_t.h"
#include "support/xmlstore/MSXML6StoreSTL.h"
#include "ui/cfgpanel/module/NHScannerQTModuleBase.h"

// Settings are changed by loading the supported document into a store, editing nodes and sending
// the whole document back. Direct writers do this at once; delayed ones append to m_PendingChanges
// and restart the timer, whose handler applies the queue to one freshly fetched document.
// m_iSettingsRetries limits the repeats after a failure. The remaining helpers recognize preset
// files and true words and tidy widgets.
HRESULT CNHScannerQTModuleBase::FetchSupported(MSXML6StoreSTL& store) {
    BSTR strSupported = nullptr;
    const HRESULT hr = SendHALControl(KRNHAL_CC_GET_SUPPORTED, nullptr, &strSupported, nullptr, nullptr);
    if (hr != S_OK) {
        // Output may have been delivered along with a code other than S_OK, so it is freed on this
        // path too.
        SysFreeString(strSupported);
        return hr;
    }
    const bool bLoaded = strSupported != nullptr && store.LoadXML(strSupported);
    SysFreeString(strSupported);
    return bLoaded && store.GoRoot() ? S_OK : E_FAIL;
}

HRESULT CNHScannerQTModuleBase::SendDocument(MSXML6StoreSTL& store, bool bNotify) {
    std::u16string strDocument;
    if (!store.GetDocumentXML(strDocument)) {
        return E_FAIL;
    }
    _bstr_t bstrDocument(strDocument.c_str());
    const HRESULT hr =
        SendHALControl(KRNHAL_CC_SET_CURRENT, bstrDocument.GetBSTR(), nullptr, nullptr, nullptr);
    // Notified only after the scanner accepted the document, so listeners don't react to settings
    // that were refused.
    if (hr == S_OK && bNotify) {
        static_cast<IOrvModuleBase*>(this)->moduleSettingsHaveChanged(this);
    }
    return hr;
}

// A new change gets the full number of retries and postpones the pending run: with a 500 ms delay,
// changes at 0 and 300 ms are applied together at 800 ms.
void CNHScannerQTModuleBase::RestartSettingsTimer(int iMilliseconds) {
    m_iSettingsRetries = 0;
    m_SettingsTimer.stop();
    m_SettingsTimer.start(iMilliseconds);
}

// A fetch or send that failed leaves the changes queued; without another try they would wait
// for the user's next change, so the last change of a session would never reach the scanner.
void CNHScannerQTModuleBase::ScheduleSettingsRetry() {
    if (m_iSettingsRetries >= kMaxSettingsRetries) {
        return;
    }
    ++m_iSettingsRetries;
    // Started directly, because RestartSettingsTimer would zero the count and the retries would
    // never end.
    m_SettingsTimer.start(kSettingsDelayMs);
}

void CNHScannerQTModuleBase::OnSettingsChangedTimer() {
    MSXML6StoreSTL store;
    // Fetching comes before anything is taken from the queue, so a failure here leaves it intact.
    if (FetchSupported(store) != S_OK) {
        ScheduleSettingsRetry();
        return;
    }
    QList<SettingChange> applied;
    bool bChanged = false;
    while (!m_PendingChanges.isEmpty()) {
        const SettingChange change = m_PendingChanges.takeFirst();
        store.GoRoot();
        // A change whose node is not in the document is dropped: it is not added to applied, so it
        // is not retried either.
        if (!store.SelectNode(change.strXPath.toStdU16String().c_str())) {
            continue;
        }
        const std::u16string strAttribute = change.strAttribute.toStdU16String();
        const std::u16string strValue = change.strValue.toStdU16String();
        // SelectNode already stands on the first match, so the edit precedes the move; further
        // matches get the same value. An empty attribute name means the node's text.
        do {
            const bool bSet = strAttribute.empty()
                                  ? store.SetText(strValue.c_str())
                                  : store.SetAttribute(strAttribute.c_str(), strValue.c_str());
            bChanged = bChanged || bSet;
        } while (store.GoNextMatch());
        applied.append(change);
    }
    if (!bChanged) {
        return;
    }
    if (SendDocument(store, true) != S_OK) {
        // The applied changes go back in front to keep their order: if 10 and then 20 were queued
        // for one node, 20 still wins on the retry.
        m_PendingChanges = applied + m_PendingChanges;
        ScheduleSettingsRetry();
        return;
    }
    m_iSettingsRetries = 0;
}

bool CNHScannerQTModuleBase::IsPresetFile(const std::u16string& strPath) {
    namespace paths = settings_paths;
    // A settings document down to a stream of an image source of a document source.
    static const std::u16string strStream =
        paths::Join({paths::kRoot, paths::kDocumentSourceList, paths::ItemNamed(paths::kDocumentSourceName),
                     paths::kImageSourceList, paths::ItemNamed(paths::kImageSourceName), paths::kStreamList,
                     paths::ItemNamed(paths::kStreamName)});
    // The content decides, not the file name: the file must load and contain at least one such
    // stream.
    MSXML6StoreSTL store;
    return store.LoadFile(strPath.c_str()) && store.SelectNode(strStream.c_str());
}

bool CNHScannerQTModuleBase::IsTrueText(const std::u16string& strValue) {
    // Case is ignored, but other spellings such as "1" count as false.
    const QString strLower = QString::fromStdU16String(strValue).toLower();
    return strLower == QLatin1String("on") || strLower == QLatin1String("yes") ||
           strLower == QLatin1String("true");
}

void CNHScannerQTModuleBase::SetComboItemTooltips(QComboBox* pCombo) {
    if (pCombo == nullptr) {
        return;
    }
    for (int i = 0; i < pCombo->count(); ++i) {
        // A tooltip set earlier is kept; only items without one get their own text.
        if (pCombo->itemData(i, Qt::ToolTipRole).toString().isEmpty()) {
            pCombo->setItemData(i, pCombo->itemText(i), Qt::ToolTipRole);
        }
    }
}

void CNHScannerQTModuleBase::AdjustChildSizes(QWidget* pContainer) {
    if (pContainer == nullptr) {
        return;
    }
    // findChildren also returns nested widgets; the container comes last so that it is sized after
    // its contents.
    for (QWidget* pChild : pContainer->findChildren<QWidget*>()) {
        pChild->adjustSize();
    }
    pContainer->adjustSize();
}
