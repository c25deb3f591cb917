// The binding toolkit's fill side: a control takes its value, range, enabled state and tool tip
// from an item of the supported-settings document.
#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QSpinBox>

#include <optional>

#include "interfaces/SettingsDocumentPaths.h"
#include "support/xmlstore/MSXML6StoreSTL.h"
#include "ui/cfgpanel/module/NHScannerQTModuleBase.h"
#include "ui/cfgpanel/module/SettingsStoreRoutines.h"

namespace {

// The result codes of the Bind operations: nothing relies on their values.
enum BindResult : int {
    // No control, a control of a kind the operation does not handle, or a null converter: nothing
    // on the form was touched.
    BindNothingDone = 0,
    BindBound = 1,
    BindUnsupported = 2,
    // The document lacks the node that the operation reads first, so the control and its
    // companions are disabled with the strMissing tip.
    BindMissing = 3,
    BindKeptForTyping = 4,
    // A range item is there but one of its four numbers is absent or unreadable; the control stays
    // as it was, enabled state and tip included.
    BindIncomplete = 5,
};

// Companions follow the control: while it is enabled their tool tip is empty, otherwise they
// show the control's.
void SetEnabledWithTip(QWidget* pControl, const QList<QWidget*>& companions, bool bEnabled,
                       const QString& strTip) {
    pControl->setEnabled(bEnabled);
    pControl->setToolTip(strTip);
    // A null entry in the companion list is skipped, so a caller may pass a widget that does not
    // exist.
    for (QWidget* pCompanion : companions) {
        if (pCompanion == nullptr) {
            continue;
        }
        pCompanion->setEnabled(bEnabled);
        pCompanion->setToolTip(bEnabled ? QString() : strTip);
    }
}

// A number of the document, or nullopt for a text that is missing or none.
// The start that every Bind operation shares: nothing without a control, and an item the scanner
// does not support disables the control and its companions. The result when that settled it.
std::optional<int> SettledBeforeBinding(QWidget* pControl, const QList<QWidget*>& companions, bool bSupported,
                                        const QString& strUnsupported) {
    // The null test comes first because the unsupported branch below dereferences the control.
    if (pControl == nullptr) {
        return BindNothingDone;
    }
    if (!bSupported) {
        SetEnabledWithTip(pControl, companions, false, strUnsupported);
        return BindUnsupported;
    }
    // An empty result tells the caller to go on: the control exists and the item is supported.
    return std::nullopt;
}

// The text is trimmed and must then be a number as a whole, with a point as decimal sign: " 8.5 "
// gives 8.5, while an empty text or "none" gives nullopt. An absent text leaves bOk false and so
// ends the same way.
std::optional<double> ParseNumber(bool bPresent, const std::u16string& strText) {
    bool bOk = false;
    const double dValue = bPresent ? QString::fromStdU16String(strText).trimmed().toDouble(&bOk) : 0;
    return bOk ? std::optional<double>(dValue) : std::nullopt;
}

// Reads from the node the store currently stands on, so the caller has to select that node first.
std::optional<double> NumberAttribute(MSXML6StoreSTL* pStore, const WCHAR* pszName) {
    std::u16string strText;
    const bool bPresent = pStore->GetAttribute(pszName, strText);
    return ParseNumber(bPresent, strText);
}

std::optional<double> NumberText(MSXML6StoreSTL* pStore) {
    std::u16string strText;
    const bool bPresent = pStore->GetText(strText);
    return ParseNumber(bPresent, strText);
}

// The position of the item's current choice in the list; -1 when it is not listed, nullopt when
// the item has no current choice.
std::optional<int> CurrentChoiceIndex(MSXML6StoreSTL* pStore, const std::u16string& strXPath,
                                      const QStringList& choices) {
    std::u16string strCurrent;
    if (!pStore->GetTextAt(strXPath.c_str(), strCurrent)) {
        return std::nullopt;
    }
    // The comparison is exact, case included, and with duplicate entries the first one wins.
    return static_cast<int>(choices.indexOf(QString::fromStdU16String(strCurrent)));
}

// An index of -1 clears the selection of a combo box or list and unchecks a button. A button is
// checked for index 1 alone, so its choices must be ordered off, then on: with {"no", "yes"} a
// current "yes" gives 1 and checks it.
void ShowChoice(QWidget* pControl, int iIndex) {
    if (auto* pCombo = qobject_cast<QComboBox*>(pControl)) {
        pCombo->setCurrentIndex(iIndex);
    } else if (auto* pList = qobject_cast<QListWidget*>(pControl)) {
        pList->setCurrentRow(iIndex);
    } else if (auto* pButton = qobject_cast<QAbstractButton*>(pControl)) {
        pButton->setChecked(iIndex == 1);
    }
}

} // namespace

// Fills a spin box, double spin box or slider from the item's range node, whose attributes hold
// minimum, maximum and step and whose text holds the value. All four numbers are read before the
// control is changed, so an incomplete item cannot leave it half filled.
int CNHScannerQTModuleBase::BindRange(MSXML6StoreSTL* pStore, const std::u16string& strItem,
                                      QWidget* pControl, const QList<QWidget*>& companions, bool bSupported,
                                      const BindTips& tips, bool bInteger) {
    if (const std::optional<int> settled =
            SettledBeforeBinding(pControl, companions, bSupported, tips.strUnsupported)) {
        return *settled;
    }
    auto* pSpin = qobject_cast<QSpinBox*>(pControl);
    auto* pDoubleSpin = qobject_cast<QDoubleSpinBox*>(pControl);
    auto* pSlider = qobject_cast<QAbstractSlider*>(pControl);
    if (pSpin == nullptr && pDoubleSpin == nullptr && pSlider == nullptr) {
        return BindNothingDone;
    }
    pStore->GoRoot();
    // The selection also positions the store for the attribute and text reads below, which take no
    // path of their own.
    if (!pStore->SelectNode(settings_paths::RangeValueOf(strItem).c_str())) {
        SetEnabledWithTip(pControl, companions, false, tips.strMissing);
        return BindMissing;
    }
    // A refill while the user is in the control would overwrite what is being typed. The test
    // stands after the unsupported and missing cases, so those still disable a control that has
    // the focus.
    if (pControl->hasFocus()) {
        return BindKeptForTyping;
    }
    std::optional<double> minimum = NumberAttribute(pStore, settings_paths::kMinimumAttribute);
    std::optional<double> maximum = NumberAttribute(pStore, settings_paths::kMaximumAttribute);
    std::optional<double> step = NumberAttribute(pStore, settings_paths::kStepAttribute);
    std::optional<double> value = NumberText(pStore);
    if (!minimum || !maximum || !step || !value) {
        return BindIncomplete;
    }
    // The cast cuts toward zero: 2.9 becomes 2 and -2.9 becomes -2. It runs before the step and
    // single-value tests, so a step of 0.5 turns into 0 and then into 1, and limits of 1.2 and 1.9
    // both become 1 and disable the control.
    if (bInteger) {
        for (std::optional<double>* pNumber : {&minimum, &maximum, &step, &value}) {
            **pNumber = static_cast<double>(static_cast<long long>(**pNumber));
        }
    }
    if (*step == 0) {
        *step = 1;
    }
    // Equal limits leave nothing to choose, so the control still shows its value but is disabled
    // with the strSingleChoice tip.
    const bool bEnabled = *minimum != *maximum;
    if (pDoubleSpin != nullptr) {
        // The range goes in before the value, because a spin box clamps a new value to the range
        // it has at that moment: with an old maximum of 10, a value of 50 would end as 10.
        pDoubleSpin->setRange(*minimum, *maximum);
        pDoubleSpin->setSingleStep(*step);
        pDoubleSpin->setValue(*value);
    } else {
        // Without integer rounding a step of 0.5 is still possible here and would truncate to 0;
        // taking 1 instead keeps the divisions below from dividing by zero.
        const long long llStep = static_cast<long long>(*step) != 0 ? static_cast<long long>(*step) : 1;
        const int iMinimum = static_cast<int>(static_cast<long long>(*minimum) / llStep);
        const int iMaximum = static_cast<int>(static_cast<long long>(*maximum) / llStep);
        if (pSpin != nullptr) {
            pSpin->setRange(iMinimum, iMaximum);
            pSpin->setSingleStep(1);
            pSpin->setValue(static_cast<int>(*value));
        } else {
            pSlider->setRange(iMinimum, iMaximum);
            pSlider->setSingleStep(1);
            pSlider->setPageStep(1);
            pSlider->setValue(static_cast<int>(*value));
        }
    }
    SetEnabledWithTip(pControl, companions, bEnabled, bEnabled ? tips.strEnabled : tips.strSingleChoice);
    return BindBound;
}

// Shows the item's current choice by its position in choices, which must therefore have the same
// order as the entries of the combo box or list. A current value that is not in choices is no
// failure: the control shows no selection, or an unchecked button, and the result is still
// BindBound.
int CNHScannerQTModuleBase::BindEnum(MSXML6StoreSTL* pStore, const std::u16string& strItem,
                                     const QStringList& choices, QWidget* pControl,
                                     const QList<QWidget*>& companions, bool bSupported,
                                     const BindTips& tips) {
    if (const std::optional<int> settled =
            SettledBeforeBinding(pControl, companions, bSupported, tips.strUnsupported)) {
        return *settled;
    }
    if (qobject_cast<QComboBox*>(pControl) == nullptr &&
        qobject_cast<QAbstractButton*>(pControl) == nullptr &&
        qobject_cast<QListWidget*>(pControl) == nullptr) {
        return BindNothingDone;
    }
    pStore->GoRoot();
    const std::optional<int> index =
        CurrentChoiceIndex(pStore, settings_paths::CurrentOf(strItem, u'\''), choices);
    if (!index) {
        SetEnabledWithTip(pControl, companions, false, tips.strMissing);
        return BindMissing;
    }
    ShowChoice(pControl, *index);
    // Both sides must offer an alternative: if the form knows three choices but the document lists
    // one value, the control is disabled with the strSingleChoice tip.
    const bool bEnabled =
        choices.size() >= 2 &&
        CountChildElements(pStore, settings_paths::ChoicesOf(strItem), settings_paths::kValue) >= 2;
    SetEnabledWithTip(pControl, companions, bEnabled, bEnabled ? tips.strEnabled : tips.strSingleChoice);
    return BindBound;
}

// Folds two settings, an on/off switch and the action taken when it is on, into one list of
// choices. The switch's current text is looked up first and the action's is consulted when the
// switch's is not listed. With choices {"no", "eject", "stop"}, a switch of "yes" and an action of
// "stop", the first lookup gives -1 and the second gives 2.
int CNHScannerQTModuleBase::BindEnableAction(MSXML6StoreSTL* pStore, const std::u16string& strItem,
                                             const QStringList& choices, QWidget* pControl,
                                             const QList<QWidget*>& companions, bool bSupported,
                                             const BindTips& tips) {
    if (const std::optional<int> settled =
            SettledBeforeBinding(pControl, companions, bSupported, tips.strUnsupported)) {
        return *settled;
    }
    if (qobject_cast<QComboBox*>(pControl) == nullptr && qobject_cast<QListWidget*>(pControl) == nullptr) {
        return BindNothingDone;
    }
    const std::u16string strSwitch = settings_paths::Join({strItem, settings_paths::kIsEnabled});
    const std::u16string strAction = settings_paths::Join({strItem, settings_paths::kAction});
    pStore->GoRoot();
    std::optional<int> index =
        CurrentChoiceIndex(pStore, settings_paths::CurrentOf(strSwitch, u'\''), choices);
    if (!index) {
        SetEnabledWithTip(pControl, companions, false, tips.strMissing);
        return BindMissing;
    }
    if (*index < 0) {
        const std::optional<int> action =
            CurrentChoiceIndex(pStore, settings_paths::CurrentOf(strAction, u'\''), choices);
        // If the action is absent or not listed either, the index stays -1 and the control shows
        // no selection.
        if (action && *action >= 0) {
            index = action;
        }
    }
    ShowChoice(pControl, *index);
    const int iChoices =
        CountChildElements(pStore, settings_paths::ChoicesOf(strSwitch), settings_paths::kValue) +
        CountChildElements(pStore, settings_paths::ChoicesOf(strAction), settings_paths::kValue);
    // The values of both settings are counted together: a switch with two values and one action
    // make 3 and enable the control, while the two switch values alone make 2 and do not.
    const bool bEnabled = choices.size() > 1 && iChoices > 2;
    SetEnabledWithTip(pControl, companions, bEnabled, bEnabled ? tips.strEnabled : tips.strSingleChoice);
    return BindBound;
}

// Serves a button whose state comes from a converter, a member function called on this module with
// the current text, instead of from a position in a list of choices. Only the values listed in the
// document then decide whether the button is enabled.
int CNHScannerQTModuleBase::BindEnumToCheck(MSXML6StoreSTL* pStore, const std::u16string& strItem,
                                            TextConverter pfnConverter, QAbstractButton* pButton,
                                            const QList<QWidget*>& companions, bool bSupported,
                                            const BindTips& tips) {
    // This precedes the shared start, so without a converter even an unsupported item leaves the
    // button and its companions untouched.
    if (pfnConverter == nullptr) {
        return BindNothingDone;
    }
    if (const std::optional<int> settled =
            SettledBeforeBinding(pButton, companions, bSupported, tips.strUnsupported)) {
        return *settled;
    }
    pStore->GoRoot();
    std::u16string strCurrent;
    if (!pStore->GetTextAt(settings_paths::CurrentOf(strItem, u'\'').c_str(), strCurrent)) {
        SetEnabledWithTip(pButton, companions, false, tips.strMissing);
        return BindMissing;
    }
    pButton->setChecked((this->*pfnConverter)(strCurrent));
    const bool bEnabled =
        CountChildElements(pStore, settings_paths::ChoicesOf(strItem), settings_paths::kValue) >= 2;
    SetEnabledWithTip(pButton, companions, bEnabled, bEnabled ? tips.strEnabled : tips.strSingleChoice);
    return BindBound;
}
