// The document-handling page's fill: every control's state, range and tool tip from the
// supported-settings document, fetched anew each time. The fill only reads; where another
// setting rules an option out the control shows it off while the document keeps its value.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include <initializer_list>
#include <optional>
#include <vector>

#include "support/xmlstore/MSXML6StoreSTL.h"
#include "ui/cfgpanel/module/SettingsDocumentReader.h"
#include "ui/cfgpanel/pages/NHScannerQTModule.h"

namespace {

const std::u16string kLongDocumentOn = u"/.//LongDocumentMode/.//Value[@IsCurrent='true'][.='On']";
const std::u16string kLongDocumentMode = u"/.//LongDocumentMode/Enum/Value[@IsCurrent='true']";
const std::u16string kLongLengthOn = u"/.//LongLengthEnabled/.//Value[@IsCurrent='true'][.='On']";
const std::u16string kLongLengthOff = u"/.//LongLengthEnabled/.//Value[@IsCurrent='true'][.='Off']";
const std::u16string kSplitLengthRange = u"/.//LongDocumentModeLen/Range/Value";
const std::u16string kWIAMode = u"/.//WIA/Enum/Value[@IsCurrent=\"true\"]";
const std::u16string kDocumentAdfSetStream =
    u"/.//DocumentSources/List/Item[@Type='ADF']/.//Item[@Name='ImageSource']"
    u"[@IsSet='true']/.//Item[@Name='Stream'][@IsSet='true']";
const std::u16string kPageLength = kDocumentAdfSetStream + u"/.//Frame/Length";
const std::u16string kResolution = kDocumentAdfSetStream + u"/.//Resolutions/Enum/Value[@IsCurrent=\"true\"]";
const std::u16string kAutoCrop = u"/.//DocumentSources/List/Item[@Type='ADF']/.//Item[@Name='ImageSource']"
                                 u"[@IsSet='true']/.//AutoCrop/Enum/Value[@IsCurrent=\"true\"]";
const std::u16string kExitSpeedState = u"/.//ExitSpeedControl/Enum/Value[@IsCurrent=\"true\"]";
const std::u16string kExitSpeedChoices = u"/.//ExitSpeedControl/IsEnabled/Enum";
const std::u16string kPaperHandling = u"/.//PaperHandling/Enum/Value[@IsCurrent=\"true\"]";
const std::u16string kScanSpeedChoices = u"/.//ScanSpeed/IsEnabled/Enum";

std::u16string Sensor(const std::u16string& strType) {
    return u"/.//Item[@Name=\"Sensor\"][@Type=\"" + strType + u"\"]";
}
std::u16string SensorState(const std::u16string& strType) {
    return Sensor(strType) + u"/IsEnabled/Enum/Value[@IsCurrent=\"true\"]";
}
std::u16string SensorStateChoices(const std::u16string& strType) {
    return Sensor(strType) + u"/IsEnabled/Enum";
}
std::u16string SensorAction(const std::u16string& strType) {
    return Sensor(strType) + u"/Action/Enum/Value[@IsCurrent=\"true\"]";
}
std::u16string SensorActionChoices(const std::u16string& strType) {
    return Sensor(strType) + u"/Action/Enum";
}
// The sensor's current state in the feeder's sensor list, exactly Off or On.
std::u16string ListedSensorIs(const std::u16string& strType, const std::u16string& strState) {
    return u"/.//Sensors/List/Item[@Type=\"" + strType + u"\"]/IsEnabled/Enum/Value[@IsCurrent='true'][.='" +
           strState + u"']";
}

// What a range item holds; nullopt unless Minimum, Maximum, Step and a text are all there.
struct RangeItem {
    std::u16string strMinimum;
    std::u16string strMaximum;
    std::u16string strStep;
    std::u16string strValue;
};
std::optional<RangeItem> ReadRangeItem(SettingsDocumentReader& reader, const std::u16string& strXPath) {
    if (!reader.Select(strXPath)) {
        return std::nullopt;
    }
    RangeItem item;
    const auto minimum = reader.Attribute(u"Minimum");
    const auto maximum = reader.Attribute(u"Maximum");
    const auto step = reader.Attribute(u"Step");
    if (!minimum || !maximum || !step || !reader.Store().GetText(item.strValue)) {
        return std::nullopt;
    }
    item.strMinimum = *minimum;
    item.strMaximum = *maximum;
    item.strStep = *step;
    return item;
}

void SetEnabled(std::initializer_list<QWidget*> widgets, bool bEnabled) {
    for (QWidget* pWidget : widgets) {
        pWidget->setEnabled(bEnabled);
    }
}

void SetToolTip(std::initializer_list<QWidget*> widgets, const QString& strTip) {
    for (QWidget* pWidget : widgets) {
        pWidget->setToolTip(strTip);
    }
}

void SetHidden(std::initializer_list<QWidget*> widgets) {
    for (QWidget* pWidget : widgets) {
        pWidget->hide();
    }
}

int SensorActionIndex(const std::optional<std::u16string>& action,
                      std::initializer_list<const char16_t*> names) {
    if (!action) {
        return 0;
    }
    int iIndex = 1;
    for (const char16_t* pszName : names) {
        if (*action == pszName) {
            return iIndex;
        }
        ++iIndex;
    }
    return 0;
}

} // namespace

// The spin box's range and value from a range item of mils, in the ruler's units.
static bool SetUpLengthSpinBox(const NHScannerQTModule& module, SettingsDocumentReader& reader,
                               const std::u16string& strXPath, QDoubleSpinBox* pSpin) {
    const std::optional<RangeItem> item = ReadRangeItem(reader, strXPath);
    if (!item) {
        return false;
    }
    const RulerUnits units = module.CurrentRulerUnits();
    auto convert = [&](const std::u16string& strMils) {
        const double dMils = LeadingReal(strMils);
        return module.fromMils(dMils > 0 ? static_cast<ULONG>(dMils) : 0, units);
    };
    int iDecimals = 2;
    double dStep = 0.01;
    if (units == RulerCentimeters) {
        iDecimals = 1;
        dStep = 0.1;
    } else if (units == RulerMillimeters) {
        iDecimals = 0;
        dStep = 1;
    }
    pSpin->setDecimals(iDecimals);
    pSpin->setRange(convert(item->strMinimum), convert(item->strMaximum));
    pSpin->setSingleStep(dStep);
    pSpin->setValue(convert(item->strValue));
    return true;
}

// The slider's range in steps of the item's Step, and its position; whether the option can be
// adjusted (nullopt when the item is incomplete).
static std::optional<bool> SetUpSlider(SettingsDocumentReader& reader, const std::u16string& strXPath,
                                       QSlider* pSlider) {
    const std::optional<RangeItem> item = ReadRangeItem(reader, strXPath);
    if (!item) {
        return std::nullopt;
    }
    const long long llMinimum = LeadingInteger(item->strMinimum);
    const long long llMaximum = LeadingInteger(item->strMaximum);
    long long llStep = LeadingInteger(item->strStep);
    if (llStep == 0) {
        llStep = 1;
    }
    pSlider->setRange(static_cast<int>(llMinimum / llStep), static_cast<int>(llMaximum / llStep));
    pSlider->setSingleStep(1);
    pSlider->setPageStep(1);
    // In the slider's own steps, as the range is and as the writer multiplies it back.
    pSlider->setValue(static_cast<int>(LeadingInteger(item->strValue) / llStep));
    return llMinimum != llMaximum;
}

static QString UnitsLabel(RulerUnits units) {
    switch (units) {
    case RulerCentimeters:
        return NHScannerQTModule::tr("cm");
    case RulerMillimeters:
        return NHScannerQTModule::tr("mm");
    default:
        return NHScannerQTModule::tr("inches");
    }
}

void NHScannerQTModule::UpdateDocSettings() {
    if (!IsDocFormBuilt()) {
        return;
    }
    MSXML6StoreSTL store;
    if (FetchSupported(store) != S_OK) {
        return;
    }
    SettingsDocumentReader reader(store);
    Ui::NHScannerQTModuleDocPanel& ui = m_DocUi;

    const QString strUnavailable = tr("This option is not available with the current settings");
    const QString strFixed = tr("This option cannot be changed");
    const QString strNotAdjustable = tr("This option cannot be adjusted");
    auto unavailable = [&](std::initializer_list<QWidget*> widgets) {
        SetEnabled(widgets, false);
        SetToolTip(widgets, strUnavailable);
    };
    auto fixed = [&](std::initializer_list<QWidget*> widgets) {
        SetEnabled(widgets, false);
        SetToolTip(widgets, strFixed);
    };
    auto always = [&](QCheckBox* pCheck) {
        return pCheck->isChecked() ? tr("This option is always turned on")
                                   : tr("This option is always turned off");
    };

    // The programmatic changes below must not run the page's writers.
    std::vector<QSignalBlocker> blockers;
    for (QWidget* pWidget : std::initializer_list<QWidget*>{
             ui.m_chkScnrDocDfd, ui.m_chkScnrDocDetectDogEar, ui.m_spnScnrDocDetectDogEarLen,
             ui.m_lblScnrDocDetectDogEarLen, ui.m_lblScnrDocDetectDogEarLenDim, ui.m_spnScnrDocSplitDocLen,
             ui.m_lblScnrDocSplitDocLen, ui.m_lblScnrDocSplitDocLenDim, ui.m_cbxScnrDocSpeed,
             ui.m_chkScnrDocFeedSpeedControl, ui.m_chkScnrDocSplitLongImage, ui.m_sldrScnrDocDfdSens,
             ui.m_cbxScnrDocSeparationSheetAction, ui.m_cbxScnrDocPatchCodesAction,
             ui.m_cbxScnrDocSearchDirectionVertHoriz, ui.m_cbxScnrDocSearchDirectionFwdBack,
             ui.m_sldrScnrDocPatchCodesThreshold, ui.m_cbxScnrDocControlSheetAction}) {
        blockers.emplace_back(pWidget);
    }

    const bool bLongDocument = reader.Exists(kLongDocumentOn);
    const bool bLongLength = reader.Exists(kLongLengthOn);
    const bool bWIA = reader.Text(kWIAMode).value_or(u"") == u"TRUE";

    // Double feed.
    if (const auto state = reader.Text(SensorState(u"DFD"))) {
        ui.m_chkScnrDocDfd->setChecked(*state == u"On");
        if (bLongLength || reader.Choices(SensorStateChoices(u"DFD")) == 1) {
            ui.m_chkScnrDocDfd->setEnabled(false);
            ui.m_chkScnrDocDfd->setToolTip(bLongLength
                                               ? tr("Deselect \"Long document\" to enable this option")
                                               : always(ui.m_chkScnrDocDfd));
        } else {
            ui.m_chkScnrDocDfd->setEnabled(true);
            ui.m_chkScnrDocDfd->setToolTip(
                tr("Detect when more than one item is being fed through at a single time"));
        }
    } else {
        unavailable({ui.m_chkScnrDocDfd});
    }
    QString strDfdText = ui.m_chkScnrDocDfd->text();
    strDfdText.remove(QLatin1Char('&')).remove(QLatin1Char(':'));
    const QString strSelectDfd = tr("Select \"%1\" to enable this option").arg(strDfdText);

    // Sensitivity.
    const std::u16string strSensitivity = Sensor(u"DFD") + u"/Sensitivities/Range/Value";
    if (reader.Exists(strSensitivity)) {
        if (const std::optional<bool> adjustable =
                SetUpSlider(reader, strSensitivity, ui.m_sldrScnrDocDfdSens)) {
            const bool bChecked = ui.m_chkScnrDocDfd->isChecked();
            const bool bEnabled = bChecked && *adjustable;
            const QString strTip = !*adjustable ? strNotAdjustable
                                   : bChecked
                                       ? tr("Fine-tune the sensitivity level for the double-feed sensor(s)")
                                       : strSelectDfd;
            const QString strLabelTip = bEnabled ? QString() : strTip;
            ui.m_sldrScnrDocDfdSens->setEnabled(bEnabled);
            ui.m_sldrScnrDocDfdSens->setToolTip(strTip);
            SetEnabled({ui.m_lblScnrDocDfdSensHdr, ui.m_lblScnrDocDfdSensMin, ui.m_lblScnrDocDfdSensMid,
                        ui.m_lblScnrDocDfdSensMax},
                       bEnabled);
            SetToolTip({ui.m_lblScnrDocDfdSensHdr, ui.m_lblScnrDocDfdSensMin, ui.m_lblScnrDocDfdSensMid,
                        ui.m_lblScnrDocDfdSensMax},
                       strLabelTip);
        }
    } else {
        unavailable({ui.m_sldrScnrDocDfdSens, ui.m_lblScnrDocDfdSensHdr, ui.m_lblScnrDocDfdSensMin,
                     ui.m_lblScnrDocDfdSensMid, ui.m_lblScnrDocDfdSensMax});
    }

    const long long llPageLength = reader.Int(kPageLength, 1);
    const long long llResolution = reader.Int(kResolution, 1);
    const bool bAutoCrop = reader.Text(kAutoCrop).value_or(u"On") == u"On";

    // Folded corner.
    QCheckBox* const pDogEar = ui.m_chkScnrDocDetectDogEar;
    auto enableDogEarRow = [&](bool bEnabled) {
        SetEnabled({ui.m_spnScnrDocDetectDogEarLen, ui.m_lblScnrDocDetectDogEarLen,
                    ui.m_lblScnrDocDetectDogEarLenDim},
                   bEnabled);
    };
    const std::u16string strDogEarRange = Sensor(u"DogEar") + u"/DogEarLength/Range/Value";
    if (bLongDocument) {
        pDogEar->setEnabled(false);
        pDogEar->setToolTip(tr("Deselect \"Split long document\" to enable this option"));
        pDogEar->setChecked(false);
        enableDogEarRow(false);
    } else if (!reader.Select(Sensor(u"DogEar"))) {
        unavailable({pDogEar});
        enableDogEarRow(false);
    } else if (const PageLengthLimit limit = ReadPageLengthLimit(reader, llResolution);
               limit.Exceeded(llPageLength)) {
        pDogEar->setEnabled(false);
        pDogEar->setToolTip(limit.bFromLines
                                ? tr("Decrease the resolution and/or the page length to enable this option")
                                : tr("This option is not available when the page length exceeds 14 inches"));
        pDogEar->setChecked(false);
        enableDogEarRow(false);
    } else if (const auto state = reader.Text(SensorState(u"DogEar")); !state) {
        unavailable({pDogEar});
        enableDogEarRow(false);
    } else {
        pDogEar->setChecked(*state == u"On");
        if (reader.Choices(SensorStateChoices(u"DogEar")) == 1) {
            pDogEar->setEnabled(false);
            enableDogEarRow(false);
            pDogEar->setToolTip(always(pDogEar));
        } else if (bAutoCrop) {
            pDogEar->setEnabled(true);
            pDogEar->setToolTip(tr("Detect when an item being scanned has a corner folded down"));
            const bool bChecked = pDogEar->isChecked();
            enableDogEarRow(bChecked && SetUpLengthSpinBox(*this, reader, strDogEarRange,
                                                           ui.m_spnScnrDocDetectDogEarLen));
        } else {
            pDogEar->setEnabled(false);
            pDogEar->setChecked(false);
            pDogEar->setToolTip(tr("Select \"Straighten image\" to enable this option"));
            enableDogEarRow(false);
        }
    }

    // Folded-corner length row.
    if (reader.Exists(strDogEarRange)) {
        SetToolTip({ui.m_spnScnrDocDetectDogEarLen, ui.m_lblScnrDocDetectDogEarLen,
                    ui.m_lblScnrDocDetectDogEarLenDim},
                   ui.m_spnScnrDocDetectDogEarLen->isEnabled()
                       ? tr("Input the length of the folded corner area")
                       : tr("Select \"Detect folded corners\" to enable this option"));
        ui.m_lblScnrDocDetectDogEarLenDim->setText(UnitsLabel(m_RulerUnits));
    } else {
        SetHidden({ui.m_spnScnrDocDetectDogEarLen, ui.m_lblScnrDocDetectDogEarLen,
                   ui.m_lblScnrDocDetectDogEarLenDim});
    }

    // Split long document.
    const bool bSplitRange = reader.Exists(kSplitLengthRange);
    for (QWidget* pWidget : std::initializer_list<QWidget*>{
             ui.m_lblScnrDocSplitDocLen, ui.m_spnScnrDocSplitDocLen, ui.m_lblScnrDocSplitDocLenDim}) {
        pWidget->setVisible(bSplitRange);
    }
    if (const auto mode = reader.Text(kLongDocumentMode)) {
        QCheckBox* const pSplit = ui.m_chkScnrDocSplitLongImage;
        pSplit->setEnabled(bLongLength);
        pSplit->setToolTip(bLongLength
                               ? tr("If the value in the \"Document size\" custom field is less than the "
                                    "actual document length,<br/> the scanned page will be split across "
                                    "multiple images.")
                               : tr("Select \"Long document\" to enable this option"));
        pSplit->setChecked(*mode == u"On");
        const bool bChecked = pSplit->isChecked();
        SetEnabled({ui.m_lblScnrDocSplitDocLen, ui.m_spnScnrDocSplitDocLen, ui.m_lblScnrDocSplitDocLenDim},
                   bChecked);
        SetToolTip({ui.m_lblScnrDocSplitDocLen, ui.m_spnScnrDocSplitDocLen, ui.m_lblScnrDocSplitDocLenDim},
                   bChecked ? tr("Input the physical document length")
                            : tr("Select \"Split long document\" to enable this option"));
        const bool bSetUp =
            bSplitRange && SetUpLengthSpinBox(*this, reader, kSplitLengthRange, ui.m_spnScnrDocSplitDocLen);
        ui.m_lblScnrDocSplitDocLenDim->setText(UnitsLabel(m_RulerUnits));
        if (!bSetUp) {
            unavailable(
                {ui.m_lblScnrDocSplitDocLen, ui.m_spnScnrDocSplitDocLen, ui.m_lblScnrDocSplitDocLenDim});
        }
    } else {
        unavailable({ui.m_chkScnrDocSplitLongImage, ui.m_lblScnrDocSplitDocLen, ui.m_spnScnrDocSplitDocLen,
                     ui.m_lblScnrDocSplitDocLenDim});
    }

    // Reduce exit speed.
    if (const auto state = reader.Text(kExitSpeedState)) {
        QCheckBox* const pExit = ui.m_chkScnrDocFeedSpeedControl;
        pExit->setChecked(*state == u"On");
        if (reader.Choices(kExitSpeedChoices) == 1) {
            pExit->setEnabled(false);
            pExit->setToolTip(always(pExit));
        } else {
            pExit->setEnabled(true);
            pExit->setToolTip(tr("Slow the exit rollers to help keep short items in the output tray"));
        }
    } else {
        unavailable({ui.m_chkScnrDocFeedSpeedControl});
    }

    // Document handling.
    int iSpeed = 0;
    if (const auto handling = reader.Text(kPaperHandling)) {
        iSpeed = *handling == u"Fragile" ? 1 : 0;
        if (reader.Choices(kScanSpeedChoices) == 1) {
            fixed({ui.m_cbxScnrDocSpeed, ui.m_lblScnrDocSpeed});
        } else {
            SetEnabled({ui.m_cbxScnrDocSpeed, ui.m_lblScnrDocSpeed}, true);
            ui.m_cbxScnrDocSpeed->setToolTip(
                tr("Select the document type.<br/>\"Delicate\" will reduce the document "
                   "feeder speed to protect fragile documents."));
            ui.m_lblScnrDocSpeed->setToolTip(QString());
        }
    } else {
        unavailable({ui.m_cbxScnrDocSpeed, ui.m_lblScnrDocSpeed});
    }
    ui.m_cbxScnrDocSpeed->setCurrentIndex(iSpeed);

    // Control sheet, file separation and patch code: a state, an action, and the combo box's
    // index; *bOn tells whether the sensor is on.
    auto fillSensorAction = [&](const std::u16string& strType, QComboBox* pCombo, QLabel* pLabel,
                                const QString& strTip, std::initializer_list<const char16_t*> actions,
                                bool* pbOn) {
        int iIndex = 0;
        if (const auto state = reader.Text(SensorState(strType))) {
            SetEnabled({pCombo, pLabel}, true);
            SetToolTip({pCombo, pLabel}, strTip);
            if (*state == u"On") {
                if (pbOn != nullptr) {
                    *pbOn = true;
                }
                iIndex = SensorActionIndex(reader.Text(SensorAction(strType)), actions);
            }
            if (reader.Choices(SensorStateChoices(strType)) == 1 &&
                (*state == u"Off" || reader.Choices(SensorActionChoices(strType)) == 1)) {
                fixed({pCombo, pLabel});
            }
        } else {
            unavailable({pCombo, pLabel});
        }
        pCombo->setCurrentIndex(iIndex);
    };
    fillSensorAction(u"ControlSheet", ui.m_cbxScnrDocControlSheetAction, ui.m_lblScnrDocControlSheetAction,
                     tr("Select the action to perform when a control sheet is detected"),
                     {u"IncludeContinue", u"ExcludeContinue"}, nullptr);
    fillSensorAction(u"SeparationSheet", ui.m_cbxScnrDocSeparationSheetAction,
                     ui.m_lblScnrDocSeparationSheetAction,
                     tr("Select the action to perform when a file separation sheet is detected"),
                     {u"IncludeContinue", u"ExcludeContinue", u"IncludeStop", u"ExcludeStop"}, nullptr);

    bool bPatchOn = false;
    if (reader.Exists(kLongLengthOff) && reader.Exists(ListedSensorIs(u"ControlSheet", u"Off")) &&
        reader.Exists(ListedSensorIs(u"SeparationSheet", u"Off"))) {
        fillSensorAction(u"PatchCode", ui.m_cbxScnrDocPatchCodesAction, ui.m_lblScnrDocPatchCodesAction,
                         tr("Select the action to perform when a patch code is detected"),
                         {u"IncludeContinue", u"ExcludeContinue"}, &bPatchOn);
    } else {
        QString strReason = strUnavailable;
        if (reader.Exists(kLongLengthOn)) {
            strReason = tr("Deselect \"Long document\" to enable this option");
        }
        if (reader.Exists(ListedSensorIs(u"ControlSheet", u"On"))) {
            strReason = tr("Deselect \"Control sheet\" to enable this option");
        }
        if (reader.Exists(ListedSensorIs(u"SeparationSheet", u"On"))) {
            strReason = tr("Deselect \"File separation\" to enable this option");
        }
        ui.m_cbxScnrDocPatchCodesAction->setCurrentIndex(0);
        SetEnabled({ui.m_cbxScnrDocPatchCodesAction, ui.m_lblScnrDocPatchCodesAction}, false);
        SetToolTip({ui.m_cbxScnrDocPatchCodesAction, ui.m_lblScnrDocPatchCodesAction}, strReason);
    }

    // Search direction.
    const QString strSelectAction = tr("Select a patch code action to enable this option");
    const auto direction =
        reader.Text(Sensor(u"PatchCode") + u"/PatchDirection/Enum/Value[@IsCurrent=\"true\"]");
    const auto search = reader.Text(Sensor(u"PatchCode") + u"/PatchSearch/Enum/Value[@IsCurrent=\"true\"]");
    QComboBox* const pDirection = ui.m_cbxScnrDocSearchDirectionVertHoriz;
    QComboBox* const pSearch = ui.m_cbxScnrDocSearchDirectionFwdBack;
    if (direction && search) {
        SetEnabled({ui.m_lblScnrDocSearchDirection, pDirection, pSearch}, bPatchOn);
        ui.m_lblScnrDocSearchDirection->setToolTip(bPatchOn ? QString() : strSelectAction);
        pDirection->setCurrentIndex(*direction == u"Horizontal" ? 0 : 1);
        pSearch->setCurrentIndex(*search == u"Forward" ? 0 : 1);
        if (reader.Choices(Sensor(u"PatchCode") + u"/PatchDirection/Enum") == 1) {
            fixed({pDirection});
        } else {
            pDirection->setToolTip(
                bPatchOn ? tr("Select the expected orientation of the patch code relative to the "
                              "feed direction of the scanned item")
                         : strSelectAction);
        }
        if (reader.Choices(Sensor(u"PatchCode") + u"/PatchSearch/Enum") == 1) {
            fixed({pSearch});
        } else {
            pSearch->setToolTip(
                bPatchOn ? tr("Select the direction to read the detected patch code, relative to "
                              "left or top edge of the scanned item.<br/>Which edge depends on the "
                              "selected patch code orientation.")
                         : strSelectAction);
        }
        if (!pDirection->isEnabled() && !pSearch->isEnabled()) {
            ui.m_lblScnrDocSearchDirection->setEnabled(false);
        }
    } else {
        unavailable({ui.m_lblScnrDocSearchDirection, pDirection, pSearch});
    }

    // Threshold.
    const std::u16string strThreshold = Sensor(u"PatchCode") + u"/PatchCodeThreshold/Range/Value";
    if (reader.Exists(strThreshold)) {
        if (const std::optional<bool> adjustable =
                SetUpSlider(reader, strThreshold, ui.m_sldrScnrDocPatchCodesThreshold)) {
            ui.m_lblScnrDocPatchCodesThresholdVal->setText(
                QString::number(ui.m_sldrScnrDocPatchCodesThreshold->value()));
            const bool bEnabled = bPatchOn && *adjustable;
            const QString strTip =
                !*adjustable ? strNotAdjustable
                : bPatchOn
                    ? tr("Adjust the midpoint gray level for deciding what is black and what is white on "
                         "the patch code sheet.<br/>Lower this value if your patch code appears on a darker "
                         "background. Raise this value if your patch code appears on a lighter background.")
                    : strSelectAction;
            ui.m_sldrScnrDocPatchCodesThreshold->setEnabled(bEnabled);
            ui.m_sldrScnrDocPatchCodesThreshold->setToolTip(strTip);
            SetEnabled({ui.m_lblScnrDocPatchCodesThresholdHdr, ui.m_lblScnrDocPatchCodesThresholdVal,
                        ui.m_pxmScnrDocPatchCodesThresholdMin, ui.m_pxmScnrDocPatchCodesThresholdMax},
                       bEnabled);
            SetToolTip({ui.m_lblScnrDocPatchCodesThresholdHdr, ui.m_lblScnrDocPatchCodesThresholdVal,
                        ui.m_pxmScnrDocPatchCodesThresholdMin, ui.m_pxmScnrDocPatchCodesThresholdMax},
                       bEnabled ? QString() : strTip);
        }
    } else {
        unavailable({ui.m_sldrScnrDocPatchCodesThreshold, ui.m_lblScnrDocPatchCodesThresholdHdr,
                     ui.m_lblScnrDocPatchCodesThresholdVal, ui.m_pxmScnrDocPatchCodesThresholdMin,
                     ui.m_pxmScnrDocPatchCodesThresholdMax});
    }

    // The WIA driver offers no folded-corner, file-separation or patch-code settings.
    if (bWIA) {
        SetHidden({ui.m_chkScnrDocDetectDogEar, ui.m_spnScnrDocDetectDogEarLen,
                   ui.m_lblScnrDocDetectDogEarLen, ui.m_lblScnrDocDetectDogEarLenDim,
                   ui.m_lblScnrDocSeparationSheetAction, ui.m_cbxScnrDocSeparationSheetAction,
                   ui.m_lblScnrDocPatchCodesAction, ui.m_cbxScnrDocPatchCodesAction,
                   ui.m_lblScnrDocSearchDirection, pDirection, pSearch, ui.m_lblScnrDocPatchCodesThresholdHdr,
                   ui.m_lblScnrDocPatchCodesThresholdVal, ui.m_pxmScnrDocPatchCodesThresholdMin,
                   ui.m_pxmScnrDocPatchCodesThresholdMax, ui.m_sldrScnrDocPatchCodesThreshold});
        ui.m_spcrScnrDocRightBottom->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
        ui.m_glytScnrDocColumnRight->invalidate();
        ui.m_glytScnrDocColumnRight->activate();
        ui.m_glytScnrDocColumnRight->update();
    }
}
