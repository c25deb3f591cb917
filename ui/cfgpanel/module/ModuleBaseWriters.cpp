// The binding toolkit's write side: each writer fetches the supported document, edits it and
// sends the whole of it back as the current settings.
#include <QAbstractSlider>
#include <QDoubleSpinBox>
#include <QSpinBox>

#include <algorithm>
#include <functional>

#include "interfaces/SettingsDocumentPaths.h"
#include "support/xmlstore/MSXML6StoreSTL.h"
#include "ui/cfgpanel/module/NHScannerQTModuleBase.h"
#include "ui/cfgpanel/module/SettingsStoreRoutines.h"

// A write fetches a fresh document, selects a node, lets a callback or helper edit it and hands
// the store to SendDocument. The edit callback runs with the store on the selected node, and a
// missing node or failed edit ends in E_FAIL with nothing sent. Range controls can instead queue
// their value for the settings timer, while enumerations are written as a current mark on each
// listed value. bNotify is passed through to SendDocument, which announces successful sends.
HRESULT CNHScannerQTModuleBase::EditNodeAndSend(const std::u16string& strXPath,
                                                const std::function<bool(MSXML6StoreSTL&)>& edit,
                                                bool bNotify) {
    MSXML6StoreSTL store;
    const HRESULT hr = FetchSupported(store);
    if (hr != S_OK) {
        return hr;
    }
    if (!store.SelectNode(strXPath.c_str()) || !edit(store)) {
        return E_FAIL;
    }
    return SendDocument(store, bNotify);
}

HRESULT CNHScannerQTModuleBase::SetItemText(const std::u16string& strXPath, const std::u16string& strText,
                                            bool bNotify) {
    return EditNodeAndSend(
        strXPath, [&](MSXML6StoreSTL& store) { return store.SetText(strText.c_str()); }, bNotify);
}

HRESULT CNHScannerQTModuleBase::SetItemAttribute(const std::u16string& strXPath,
                                                 const std::u16string& strName,
                                                 const std::u16string& strValue, bool bNotify) {
    return EditNodeAndSend(
        strXPath,
        [&](MSXML6StoreSTL& store) { return store.SetAttribute(strName.c_str(), strValue.c_str()); },
        bNotify);
}

HRESULT CNHScannerQTModuleBase::ApplyRangeControl(const std::u16string& strItem, QWidget* pControl,
                                                  int iDelayMs, bool bNotify) {
    // A page without this control counts as success, and the scanner is not contacted.
    if (pControl == nullptr) {
        return S_OK;
    }
    MSXML6StoreSTL store;
    const HRESULT hr = FetchSupported(store);
    if (hr != S_OK) {
        return hr;
    }
    const std::u16string strValuePath = settings_paths::RangeValueOf(strItem);
    if (!store.SelectNode(strValuePath.c_str())) {
        return E_FAIL;
    }
    // Read once the value node is selected; the direct SetText below writes to the current node,
    // so the store must still stand there afterwards.
    const RangeLimits limits = ReadRangeLimits(&store);
    QString strValue;
    if (auto* pSpin = qobject_cast<QSpinBox*>(pControl)) {
        strValue = QString::number(limits.Clamp(pSpin->value()));
    } else if (auto* pSlider = qobject_cast<QAbstractSlider*>(pControl)) {
        strValue = QString::number(limits.Clamp(pSlider->value()));
    } else if (auto* pDoubleSpin = qobject_cast<QDoubleSpinBox*>(pControl)) {
        // Either limit may be absent. With limits 0 to 10, 12.34 becomes "10.0" and 7.26 becomes
        // "7.3"; the minimum is applied last, so it would win over a smaller maximum.
        double dValue = pDoubleSpin->value();
        if (limits.maximum) {
            dValue = std::min(dValue, static_cast<double>(*limits.maximum));
        }
        if (limits.minimum) {
            dValue = std::max(dValue, static_cast<double>(*limits.minimum));
        }
        strValue = QString::number(dValue, 'f', 1);
    } else {
        return E_FAIL;
    }
    // A delay of -1 sends at once. Otherwise only the path and the clamped text are queued, not
    // this store, so the timer applies them to the document as it is then.
    if (iDelayMs != -1) {
        m_PendingChanges.append(SettingChange{QString::fromStdU16String(strValuePath), QString(), strValue});
        RestartSettingsTimer(iDelayMs);
        // true becomes 1, the value of S_FALSE: it passes SUCCEEDED but differs from S_OK, so a
        // caller can tell a queued value from a sent one.
        return static_cast<HRESULT>(true);
    }
    if (!store.SetText(strValue.toStdU16String().c_str())) {
        return E_FAIL;
    }
    return SendDocument(store, bNotify);
}

// Only the values named in the map are touched; others keep their mark, so the caller must list
// the value to be cleared as well as the one to be set. A failure can leave earlier marks in the
// store, so the store must not be sent then.
HRESULT CNHScannerQTModuleBase::ApplyEnumMarks(MSXML6StoreSTL& store, const std::u16string& strItem,
                                               const std::map<std::u16string, bool>& marks) {
    for (const auto& [strValue, bCurrent] : marks) {
        // The previous round left the store on another value's node, so each search starts again
        // from the root.
        store.GoRoot();
        if (!store.SelectNode((strItem + settings_paths::EnumValue(strValue, u'\'')).c_str()) ||
            !store.SetAttribute(settings_paths::kIsCurrentAttribute,
                                bCurrent ? settings_paths::kTrue : settings_paths::kFalse)) {
            return E_FAIL;
        }
    }
    return S_OK;
}

HRESULT CNHScannerQTModuleBase::SetEnumMarks(const std::u16string& strItem,
                                             const std::map<std::u16string, bool>& marks, bool bNotify) {
    MSXML6StoreSTL store;
    HRESULT hr = FetchSupported(store);
    if (hr != S_OK) {
        return hr;
    }
    hr = ApplyEnumMarks(store, strItem, marks);
    // The document is sent only when every mark was set, so the scanner never gets a partly marked
    // item from here.
    return hr == S_OK ? SendDocument(store, bNotify) : hr;
}

HRESULT CNHScannerQTModuleBase::SetOnOffMarks(const std::u16string& strItem, bool bOn,
                                              const std::u16string& strSecondItem,
                                              const std::map<std::u16string, bool>& marks, bool bNotify) {
    MSXML6StoreSTL store;
    HRESULT hr = FetchSupported(store);
    if (hr != S_OK) {
        return hr;
    }
    // The two marks are always opposite: bOn true gives On true and Off false. Both items are
    // edited in one store and sent together, so a failure on the second also keeps the first from
    // the scanner.
    hr = ApplyEnumMarks(store, strItem, {{u"On", bOn}, {u"Off", !bOn}});
    if (hr == S_OK) {
        hr = ApplyEnumMarks(store, strSecondItem, marks);
    }
    return hr == S_OK ? SendDocument(store, bNotify) : hr;
}
