// The document-handling page's writers. Check boxes and combo boxes move IsCurrent marks in a
// freshly fetched supported document and send it at once; the length spin boxes write a number
// of mils; the sliders queue their change for the 500 ms settings timer.
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSlider>

#include <string>

#include "interfaces/SettingsDocumentPaths.h"
#include "support/xmlstore/MSXML6StoreSTL.h"
#include "ui/cfgpanel/module/SettingsDocumentReader.h"
#include "ui/cfgpanel/module/SettingsStoreRoutines.h"
#include "ui/cfgpanel/pages/NHScannerQTModule.h"

namespace {

namespace paths = settings_paths;

// Builds the path of one enumeration entry: the setting below the given sensor, then the entry for
// the value. The handlers give such a path to a CurrentMark, so one mark addresses one entry, not
// the whole setting.
std::u16string SensorValue(std::u16string_view type, std::u16string_view setting, std::u16string_view value) {
    return paths::SensorSetting(type, setting) + paths::EnumValue(value);
}

// Widening char by char is enough here because std::to_string yields only ASCII digits and perhaps
// a minus sign.
std::u16string Decimal(long long llValue) {
    const std::string narrow = std::to_string(llValue);
    return std::u16string(narrow.begin(), narrow.end());
}

} // namespace

// Works on the caller's store, so the caller can still navigate the marked document after the
// send. Returns the fetch's own code when that is not S_OK, E_FAIL when a mark cannot be placed,
// and otherwise the result of the send.
HRESULT NHScannerQTModule::MarkAndSend(MSXML6StoreSTL& store, const std::vector<CurrentMark>& marks,
                                       bool bNotify) {
    const HRESULT hr = FetchSupported(store);
    if (hr != S_OK) {
        return hr;
    }
    for (const CurrentMark& mark : marks) {
        // Each mark's path is resolved from the root, because the previous mark left the store on
        // its own node. The first failure returns before SendDocument, so a half-marked document
        // stays local and is never sent.
        if (!store.GoRoot() || !store.SelectNode(mark.strXPath.c_str()) ||
            !store.SetAttribute(paths::kIsCurrentAttribute, mark.bCurrent ? paths::kTrue : paths::kFalse)) {
            return E_FAIL;
        }
    }
    return SendDocument(store, bNotify);
}

// For handlers that need neither the result nor a refresh of the page afterwards; the store lives
// only for this call.
void NHScannerQTModule::SendMarks(const std::vector<CurrentMark>& marks) {
    MSXML6StoreSTL store;
    MarkAndSend(store, marks, true);
}

void NHScannerQTModule::MarkSendAndRefresh(const std::vector<CurrentMark>& marks) {
    const std::u16string strMode = paths::Anywhere(paths::kLongDocumentMode);
    MSXML6StoreSTL store;
    // The page is refilled only after a successful send and only while no connector is set.
    if (MarkAndSend(store, marks, true) == S_OK && m_pConnector == nullptr) {
        UpdateDocSettings();
    }
}

// Entry 0 of the combo box means off, and entry n means on with actions[n - 1]. The order of the
// actions passed in must therefore match the order of the combo box entries.
void NHScannerQTModule::WriteSensorAction(const std::u16string& strType, int iIndex,
                                          const std::vector<std::u16string>& actions, bool bRefresh) {
    std::vector<CurrentMark> marks = {{SensorValue(strType, paths::kIsEnabled, u"On"), iIndex != 0},
                                      {SensorValue(strType, paths::kIsEnabled, u"Off"), iIndex == 0}};
    // Switching off leaves the action marks untouched, so the document keeps the action that was
    // current before.
    if (iIndex > 0) {
        for (std::size_t i = 0; i < actions.size(); ++i) {
            // Every action gets a mark, true for the chosen one and false for the others. With two
            // actions and iIndex 2, i = 0 gives 1 == 2, false, and i = 1 gives 2 == 2, true, so
            // the second becomes current.
            marks.push_back(
                {SensorValue(strType, paths::kAction, actions[i]), static_cast<int>(i) + 1 == iIndex});
        }
    }
    if (bRefresh) {
        MarkSendAndRefresh(marks);
        return;
    }
    SendMarks(marks);
}

// On and Off are separate entries with their own attribute, and setting one does not clear the
// other. Both are written with opposite values: a checked box gives On true and Off false.
void NHScannerQTModule::on_m_chkScnrDocDfd_toggled(bool bChecked) {
    MarkSendAndRefresh({{SensorValue(paths::kDoubleFeed, paths::kIsEnabled, u"On"), bChecked},
                        {SensorValue(paths::kDoubleFeed, paths::kIsEnabled, u"Off"), !bChecked}});
}

void NHScannerQTModule::on_m_chkScnrDocDetectDogEar_toggled(bool bChecked) {
    MarkSendAndRefresh({{SensorValue(paths::kFoldedCorner, paths::kIsEnabled, u"On"), bChecked},
                        {SensorValue(paths::kFoldedCorner, paths::kIsEnabled, u"Off"), !bChecked}});
}

void NHScannerQTModule::on_m_chkScnrDocFeedSpeedControl_toggled(bool bChecked) {
    const std::u16string strExitSpeed = paths::Anywhere(paths::kExitSpeedControl);
    MarkSendAndRefresh({{strExitSpeed + paths::EnumValue(u"On"), bChecked},
                        {strExitSpeed + paths::EnumValue(u"Off"), !bChecked}});
}

// The host learns of split long documents as a capability, with the setting's path.
void NHScannerQTModule::on_m_chkScnrDocSplitLongImage_toggled(bool bChecked) {
    const std::u16string strMode = paths::Anywhere(paths::kLongDocumentMode);
    MSXML6StoreSTL store;
    // Passes false for bNotify, unlike the other writers here, since the signal emitted below
    // carries the change. When marking or sending fails, no signal goes out.
    if (MarkAndSend(store,
                    {{strMode + paths::EnumValue(u"On", u'\''), bChecked},
                     {strMode + paths::EnumValue(u"Off", u'\''), !bChecked}},
                    false) != S_OK) {
        return;
    }
    std::u16string strXPath;
    // The marks left the store on an enumeration entry, so the setting's own node is selected
    // again before its path is built. If that fails, the capability is still emitted, with an
    // empty path.
    if (store.GoRoot() && store.SelectNode(strMode.c_str())) {
        strXPath = BuildNodeXPath(&store, false, true, true, true);
    }
    emit moduleSetCapability(this, 0x8087, bChecked ? 1 : 0, QString::fromStdU16String(strXPath), QString());
}

void NHScannerQTModule::on_m_chkWhiteFromPaper_toggled(bool bChecked) {
    const std::u16string strWhiteFromPaper = paths::Anywhere(paths::ItemNamed(paths::kStreamName)) +
                                             paths::IsSet() + u"/" +
                                             paths::Join({paths::kImageQuality, paths::kWhiteFromPaper});
    SendMarks({{strWhiteFromPaper + paths::EnumValue(u"On"), bChecked},
               {strWhiteFromPaper + paths::EnumValue(u"Off"), !bChecked}});
}

void NHScannerQTModule::on_m_cbxScnrDocControlSheetAction_currentIndexChanged(int iIndex) {
    WriteSensorAction(paths::kControlSheet, iIndex, {u"IncludeContinue", u"ExcludeContinue"}, false);
}

// Index 0 is off, and 1 to 4 follow the list below, so index 3 makes IncludeStop current.
void NHScannerQTModule::on_m_cbxScnrDocSeparationSheetAction_currentIndexChanged(int iIndex) {
    WriteSensorAction(paths::kSeparationSheet, iIndex,
                      {u"IncludeContinue", u"ExcludeContinue", u"IncludeStop", u"ExcludeStop"}, false);
}

// The patch code action is the one sensor action that asks for a page refresh after the send.
void NHScannerQTModule::on_m_cbxScnrDocPatchCodesAction_currentIndexChanged(int iIndex) {
    WriteSensorAction(paths::kPatchCode, iIndex, {u"IncludeContinue", u"ExcludeContinue"}, true);
}

// Index 0 is Normal and 1 is Fragile; reordering the combo box entries would change what is
// written.
void NHScannerQTModule::on_m_cbxScnrDocSpeed_currentIndexChanged(int iIndex) {
    const std::u16string strHandling = paths::Anywhere(paths::kPaperHandling);
    SendMarks({{strHandling + paths::EnumValue(u"Normal"), iIndex == 0},
               {strHandling + paths::EnumValue(u"Fragile"), iIndex == 1}});
}

void NHScannerQTModule::on_m_cbxScnrDocSearchDirectionVertHoriz_currentIndexChanged(int iIndex) {
    SendMarks({{SensorValue(paths::kPatchCode, paths::kPatchDirection, u"Horizontal"), iIndex == 0},
               {SensorValue(paths::kPatchCode, paths::kPatchDirection, u"Vertical"), iIndex == 1}});
}

void NHScannerQTModule::on_m_cbxScnrDocSearchDirectionFwdBack_currentIndexChanged(int iIndex) {
    SendMarks({{SensorValue(paths::kPatchCode, paths::kPatchSearch, u"Forward"), iIndex == 0},
               {SensorValue(paths::kPatchCode, paths::kPatchSearch, u"Reverse"), iIndex == 1}});
}

// Replaces the text of the node at strXPath, where the marks set an attribute. Any failed step
// returns before the send.
void NHScannerQTModule::WriteLength(const std::u16string& strXPath, double dValue) {
    MSXML6StoreSTL store;
    if (FetchSupported(store) != S_OK || !store.SelectNode(strXPath.c_str())) {
        return;
    }
    // The spin box value is in the ruler's current units, while the document holds whole mils,
    // thousandths of an inch.
    const ULONG ulMils = toMils(dValue, m_RulerUnits);
    if (!store.SetText(Decimal(ulMils).c_str())) {
        return;
    }
    SendDocument(store, true);
}

// Qt emits editingFinished on Return or Enter and on loss of focus, so half-typed numbers are not
// sent.
void NHScannerQTModule::on_m_spnScnrDocDetectDogEarLen_editingFinished() {
    WriteLength(paths::SensorSetting(paths::kFoldedCorner, paths::kDogEarLengthValue),
                m_DocUi.m_spnScnrDocDetectDogEarLen->value());
}

void NHScannerQTModule::on_m_spnScnrDocSplitDocLen_editingFinished() {
    WriteLength(paths::Anywhere(paths::RangeValueOf(paths::kLongDocumentLength)),
                m_DocUi.m_spnScnrDocSplitDocLen->value());
}

// Reads the limits from a fresh document but sends nothing itself; it only queues the path and the
// number as text. A missing minimum, maximum or step drops the change.
void NHScannerQTModule::QueueSliderWrite(const std::u16string& strXPath, int iPosition, bool bSkipUnchanged) {
    MSXML6StoreSTL store;
    if (FetchSupported(store) != S_OK) {
        return;
    }
    SettingsDocumentReader reader(store);
    if (!reader.Select(strXPath)) {
        return;
    }
    const auto minimum = reader.AttributeInt(settings_paths::kMinimumAttribute);
    const auto maximum = reader.AttributeInt(settings_paths::kMaximumAttribute);
    const auto step = reader.AttributeInt(settings_paths::kStepAttribute);
    // The stored value is read only when it will be compared. Otherwise the 0 merely lets the
    // check below pass.
    const auto stored = bSkipUnchanged ? reader.CurrentInt() : std::optional<long long>(0);
    if (!minimum || !maximum || !step || !stored) {
        return;
    }
    // The position counts steps from zero, not from the minimum, and a step of 0 counts as 1. With
    // minimum 10, maximum 100 and step 5, position 7 gives 35, position 1 gives 5 and is raised to
    // 10, and position 30 gives 150 and is cut to 100. The cast comes first so that the product is
    // formed in long long.
    long long llValue = static_cast<long long>(iPosition) * (*step == 0 ? 1 : *step);
    if (llValue < *minimum) {
        llValue = *minimum;
    } else if (llValue > *maximum) {
        llValue = *maximum;
    }
    // Compares after clamping, so a position beyond a limit also counts as unchanged when the
    // limit is already stored.
    if (bSkipUnchanged && llValue == *stored) {
        return;
    }
    m_PendingChanges.append(
        SettingChange{QString::fromStdU16String(strXPath), QString(), QString::number(llValue)});
    RestartSettingsTimer(kSettingsDelayMs);
}

void NHScannerQTModule::on_m_sldrScnrDocDfdSens_sliderReleased() {
    QueueSliderWrite(paths::SensorSetting(paths::kDoubleFeed, paths::kSensitivityValue),
                     m_DocUi.m_sldrScnrDocDfdSens->value(), false);
}

// A drag writes once, on release; keys, clicks on the groove and the wheel write at once.
void NHScannerQTModule::on_m_sldrScnrDocDfdSens_valueChanged(int) {
    // A setValue from code also gets through here unless the slider's signals are blocked, and
    // would queue a write.
    if (!m_DocUi.m_sldrScnrDocDfdSens->isSliderDown()) {
        on_m_sldrScnrDocDfdSens_sliderReleased();
    }
}

void NHScannerQTModule::on_m_sldrScnrDocPatchCodesThreshold_sliderReleased() {
    QSlider* const pSlider = m_DocUi.m_sldrScnrDocPatchCodesThreshold;
    // The label shows the slider position itself; scaling by the step happens only in
    // QueueSliderWrite.
    m_DocUi.m_lblScnrDocPatchCodesThresholdVal->setText(QString::number(pSlider->value()));
    QueueSliderWrite(paths::SensorSetting(paths::kPatchCode, paths::kPatchCodeThresholdValue),
                     pSlider->value(), true);
}

void NHScannerQTModule::on_m_sldrScnrDocPatchCodesThreshold_valueChanged(int iValue) {
    // Set before the drag test, so the label follows the handle during a drag although nothing is
    // queued until release.
    m_DocUi.m_lblScnrDocPatchCodesThresholdVal->setText(QString::number(iValue));
    if (!m_DocUi.m_sldrScnrDocPatchCodesThreshold->isSliderDown()) {
        on_m_sldrScnrDocPatchCodesThreshold_sliderReleased();
    }
}
