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

#include "interfaces/SettingsDocumentPaths.h"
#include "support/xmlstore/MSXML6StoreSTL.h"
#include "ui/cfgpanel/module/SettingsDocumentReader.h"
#include "ui/cfgpanel/pages/NHScannerQTModule.h"

namespace {

namespace paths = settings_paths;

// The setting anywhere in the document, its value in use of the given text; in single quotes.
std::u16string CurrentIs(std::u16string_view setting, std::u16string_view value) {
    // Meant for Exists: the wanted text is a condition inside the path, so a setting that is
    // missing and one that holds another value both come back as not found.
    return paths::Anywhere(setting) + paths::Anywhere(paths::kValue) + paths::IsCurrent(u'\'') +
           paths::TextIs(value, u'\'');
}

// This path answers yes or no, while kLongDocumentMode below is read for its text. That difference
// lets the fill tell a setting that is off from one the document lacks.
const std::u16string kLongDocumentOn = CurrentIs(paths::kLongDocumentMode, u"On");
const std::u16string kLongDocumentMode = paths::Anywhere(paths::CurrentOf(paths::kLongDocumentMode, u'\''));
// On and Off get a path each because neither is the negation of the other: a document without the
// setting matches neither, and the patch-code step then refuses its controls instead of taking the
// absence for Off.
const std::u16string kLongLengthOn = CurrentIs(paths::kLongLength, u"On");
const std::u16string kLongLengthOff = CurrentIs(paths::kLongLength, u"Off");
const std::u16string kSplitLengthRange = paths::Anywhere(paths::RangeValueOf(paths::kLongDocumentLength));
const std::u16string kWIAMode = paths::Anywhere(paths::CurrentOf(paths::kWia));
// The feeder's image source and stream in use; the quotes are the page's own.
const std::u16string kAdfSetImageSource = paths::Anywhere(paths::kFeeder) +
                                          paths::Anywhere(paths::ItemNamed(paths::kImageSourceName, u'\'')) +
                                          paths::IsSet(u'\'');
// Built on the image source in use, so page length and resolution are read from the stream in use
// within that source. Auto crop hangs on the source itself and does not depend on the stream.
const std::u16string kDocumentAdfSetStream =
    kAdfSetImageSource + paths::Anywhere(paths::ItemNamed(paths::kStreamName, u'\'')) + paths::IsSet(u'\'');
const std::u16string kPageLength = kDocumentAdfSetStream + paths::Anywhere(paths::kFrameLength);
const std::u16string kResolution =
    kDocumentAdfSetStream + paths::Anywhere(paths::CurrentOf(paths::kResolutions));
const std::u16string kAutoCrop = kAdfSetImageSource + paths::Anywhere(paths::CurrentOf(paths::kAutoCrop));
const std::u16string kExitSpeedState = paths::Anywhere(paths::CurrentOf(paths::kExitSpeedControl));
const std::u16string kExitSpeedChoices = paths::AbsentExitSpeedSwitch();
const std::u16string kPaperHandling = paths::Anywhere(paths::CurrentOf(paths::kPaperHandling));
const std::u16string kScanSpeedChoices = paths::AbsentScanSpeedSwitch();

// A sensor has a state and an action, and each has two paths: one for the value in use, read with
// Text, and one for its choices, counted with Choices. A count of exactly 1 is what the fill
// treats as unchangeable; any other count, 0 included, leaves the control free.
std::u16string SensorState(std::u16string_view type) {
    return paths::SensorSetting(type, paths::kIsEnabled) + paths::kCurrentValue;
}
std::u16string SensorStateChoices(std::u16string_view type) {
    return paths::SensorSetting(type, paths::kIsEnabled) + paths::kChoices;
}
std::u16string SensorAction(std::u16string_view type) {
    return paths::SensorSetting(type, paths::kAction) + paths::kCurrentValue;
}
std::u16string SensorActionChoices(std::u16string_view type) {
    return paths::SensorSetting(type, paths::kAction) + paths::kChoices;
}
// The sensor's current state in the feeder's sensor list, exactly Off or On.
std::u16string ListedSensorIs(std::u16string_view type, const std::u16string& strState) {
    return paths::ListedSensor(type) + u"/" + paths::CurrentOf(paths::kIsEnabled) +
           paths::TextIs(strState, u'\'');
}

// What a range item holds; nullopt unless Minimum, Maximum, Step and a text are all there.
struct RangeItem {
    // The four values stay as text because the callers read them differently: the spin boxes as
    // real numbers of mils, the sliders as whole numbers.
    std::u16string strMinimum;
    std::u16string strMaximum;
    std::u16string strStep;
    std::u16string strValue;
};
std::optional<RangeItem> ReadRangeItem(SettingsDocumentReader& reader, const std::u16string& strXPath) {
    // Select moves the reader to the item, and the attributes and the text below are taken from
    // that position. Another selection in between would mix two items.
    if (!reader.Select(strXPath)) {
        return std::nullopt;
    }
    RangeItem item;
    const auto minimum = reader.Attribute(settings_paths::kMinimumAttribute);
    const auto maximum = reader.Attribute(settings_paths::kMaximumAttribute);
    const auto step = reader.Attribute(settings_paths::kStepAttribute);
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

// Gives the combo box's index for an action name. Entry 0 is kept for no action, so the names
// count from 1: with IncludeContinue and ExcludeContinue, the action ExcludeContinue gives 2. A
// missing or unknown action gives 0. The order of the names must match the order of the entries in
// the combo box.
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
    // An incomplete item leaves the spin box untouched and returns false, and the callers then
    // disable the row. The item's Step must be present but its value is not used; the step comes
    // from the units.
    const std::optional<RangeItem> item = ReadRangeItem(reader, strXPath);
    if (!item) {
        return false;
    }
    const RulerUnits units = module.CurrentRulerUnits();
    // Zero and negative numbers become 0 before the cast, because converting a negative double to
    // an unsigned type is undefined. A fraction of a mil is cut off: 3500.7 is passed on as 3500.
    auto convert = [&](const std::u16string& strMils) {
        const double dMils = LeadingReal(strMils);
        return module.fromMils(dMils > 0 ? static_cast<ULONG>(dMils) : 0, units);
    };
    // The step is one unit of the last digit shown: 0.01 with two decimals for inches, 0.1 with
    // one for centimeters, 1 with none for millimeters. Change both together, or a click on the
    // arrows may alter a digit that is not shown.
    int iDecimals = 2;
    double dStep = 0.01;
    if (units == RulerCentimeters) {
        iDecimals = 1;
        dStep = 0.1;
    } else if (units == RulerMillimeters) {
        iDecimals = 0;
        dStep = 1;
    }
    // The order matters: QDoubleSpinBox rounds its limits and its value to the decimals in force
    // and clamps the value to the range in force. Setting the value first would round or clamp it
    // by what the previous fill left behind.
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
    // A step of 0 counts as 1, since the three divisions below would otherwise divide by zero.
    if (llStep == 0) {
        llStep = 1;
    }
    // One slider position stands for one Step. With a minimum of 0, a maximum of 100 and a Step of
    // 5 the range is 0 to 20, and a value of 50 sits at 10. The division drops the remainder, so
    // 52 also sits at 10.
    pSlider->setRange(static_cast<int>(llMinimum / llStep), static_cast<int>(llMaximum / llStep));
    pSlider->setSingleStep(1);
    pSlider->setPageStep(1);
    // In the slider's own steps, as the range is and as the writer multiplies it back.
    pSlider->setValue(static_cast<int>(LeadingInteger(item->strValue) / llStep));
    // Equal limits mean there is nothing to adjust. The slider has still been given its range and
    // position, so it shows the value while the caller disables it.
    return llMinimum != llMaximum;
}

// Units other than centimeters and millimeters are labelled as inches, which agrees with the two
// decimals SetUpLengthSpinBox uses for them. A new unit needs a case in both places.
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

namespace {

// One fill of the document-handling page over one fetched document: a step for each group of
// controls, in the page's order, and what the steps share.
class DocumentPageFill {
public:
    // The object keeps references and owns nothing, so the module, the reader and the form must
    // outlive it. UpdateDocSettings makes it as a temporary for a single Run.
    DocumentPageFill(const NHScannerQTModule& module, SettingsDocumentReader& reader,
                     Ui::NHScannerQTModuleDocPanel& form)
        : m_Module(module), m_Reader(reader), ui(form) {}

    // The order of the steps carries data. The three flags come first because later steps test
    // them. FillSensitivity needs the double-feed box's tick and the tip text made by
    // FillDoubleFeed; FillFoldedCornerLength looks at the enabled state FillFoldedCorner left;
    // FillSearchDirection and FillThreshold depend on m_bPatchOn, which FillSheetActions sets.
    void Run() {
        // Long document mode and long length are two separate settings. The first, when on, rules
        // out folded-corner detection; the second rules out double-feed detection and is what
        // makes the split box selectable.
        m_bLongDocument = m_Reader.Exists(kLongDocumentOn);
        m_bLongLength = m_Reader.Exists(kLongLengthOn);
        // A document without the WIA setting counts as not WIA, and so does a text other than
        // exactly TRUE.
        m_bWIA = m_Reader.Text(kWIAMode).value_or(u"") == u"TRUE";
        FillDoubleFeed();
        FillSensitivity();
        FillFoldedCorner();
        FillFoldedCornerLength();
        FillSplitLongDocument();
        FillExitSpeed();
        FillDocumentHandling();
        FillSheetActions();
        FillSearchDirection();
        FillThreshold();
        HideWhatWiaLacks();
    }

private:
    // Unavailable and Fixed differ in the tip alone. Neither touches a tick, an index or a value,
    // so a caller that wants a certain one shown must set it itself, as FillSensorAction does with
    // its index.
    void Unavailable(std::initializer_list<QWidget*> widgets) const {
        SetEnabled(widgets, false);
        SetToolTip(widgets, m_strUnavailable);
    }
    void Fixed(std::initializer_list<QWidget*> widgets) const {
        SetEnabled(widgets, false);
        SetToolTip(widgets, m_strFixed);
    }
    // The wording is taken from the box and not from the document, so setChecked must come before
    // this call; otherwise the tip may describe the previous fill's state.
    static QString Always(QCheckBox* pCheck) {
        return pCheck->isChecked() ? NHScannerQTModule::tr("This option is always turned on")
                                   : NHScannerQTModule::tr("This option is always turned off");
    }

    void FillDoubleFeed();
    void FillSensitivity();
    void FillFoldedCorner();
    void FillFoldedCornerLength();
    void FillSplitLongDocument();
    void FillExitSpeed();
    void FillDocumentHandling();
    // Control sheet, file separation and patch code: a state, an action, and the combo box's
    // index; *pbOn tells whether the sensor is on.
    void FillSensorAction(std::u16string_view type, QComboBox* pCombo, QLabel* pLabel, const QString& strTip,
                          std::initializer_list<const char16_t*> actions, bool* pbOn);
    void FillSheetActions();
    void FillSearchDirection();
    void FillThreshold();
    void HideWhatWiaLacks();

    const NHScannerQTModule& m_Module;
    SettingsDocumentReader& m_Reader;
    Ui::NHScannerQTModuleDocPanel& ui;

    // The tips are translated when the object is made, and since a new object is made for each
    // fill they follow the language in force at that time.
    const QString m_strUnavailable =
        NHScannerQTModule::tr("This option is not available with the current settings");
    const QString m_strFixed = NHScannerQTModule::tr("This option cannot be changed");
    const QString m_strNotAdjustable = NHScannerQTModule::tr("This option cannot be adjusted");
    const QString m_strSelectAction =
        NHScannerQTModule::tr("Select a patch code action to enable this option");
    bool m_bLongDocument = false;
    bool m_bLongLength = false;
    bool m_bWIA = false;
    // Written by FillDoubleFeed whether or not the sensor is in the document, and used by
    // FillSensitivity for the tip that points to the box.
    QString m_strSelectDfd;
    // Becomes true only when the patch-code sensor is on and no other setting rules it out. It
    // stays false when FillSheetActions refuses the patch-code controls, which also disables the
    // search directions and the threshold.
    bool m_bPatchOn = false;
};

void DocumentPageFill::FillDoubleFeed() {
    if (const auto state = m_Reader.Text(SensorState(paths::kDoubleFeed))) {
        // The tick follows the document even when the box is disabled below, and it is set first
        // because Always reads it.
        ui.m_chkScnrDocDfd->setChecked(*state == u"On");
        if (m_bLongLength || m_Reader.Choices(SensorStateChoices(paths::kDoubleFeed)) == 1) {
            // Two reasons can lead here. Long length is named first because the user can change
            // it, whereas a sensor with a single choice cannot be helped.
            ui.m_chkScnrDocDfd->setEnabled(false);
            ui.m_chkScnrDocDfd->setToolTip(
                m_bLongLength ? NHScannerQTModule::tr("Deselect \"Long document\" to enable this option")
                              : Always(ui.m_chkScnrDocDfd));
        } else {
            ui.m_chkScnrDocDfd->setEnabled(true);
            ui.m_chkScnrDocDfd->setToolTip(NHScannerQTModule::tr(
                "Detect when more than one item is being fed through at a single time"));
        }
    } else {
        Unavailable({ui.m_chkScnrDocDfd});
    }
    // Turns the box's label into plain words for the tip: the ampersand that marks a keyboard
    // shortcut and a trailing colon would look wrong between quotes. A label "&Feed check:" would
    // be quoted as "Feed check".
    QString strDfdText = ui.m_chkScnrDocDfd->text();
    strDfdText.remove(QLatin1Char('&')).remove(QLatin1Char(':'));
    m_strSelectDfd = NHScannerQTModule::tr("Select \"%1\" to enable this option").arg(strDfdText);
}

void DocumentPageFill::FillSensitivity() {
    const std::u16string strSensitivity = paths::SensorSetting(paths::kDoubleFeed, paths::kSensitivityValue);
    if (!m_Reader.Exists(strSensitivity)) {
        Unavailable({ui.m_sldrScnrDocDfdSens, ui.m_lblScnrDocDfdSensHdr, ui.m_lblScnrDocDfdSensMin,
                     ui.m_lblScnrDocDfdSensMid, ui.m_lblScnrDocDfdSensMax});
        return;
    }
    // The result has three outcomes: nothing when the item is incomplete, which leaves the
    // controls as they are; false when the limits are equal; true when the slider can move.
    const std::optional<bool> adjustable = SetUpSlider(m_Reader, strSensitivity, ui.m_sldrScnrDocDfdSens);
    if (!adjustable) {
        return;
    }
    // The tick counts here, not whether the box can be clicked. A sensor whose one choice is On
    // has a disabled box, yet its sensitivity can still be adjusted.
    const bool bChecked = ui.m_chkScnrDocDfd->isChecked();
    const bool bEnabled = bChecked && *adjustable;
    // The fixed range is tested first, because telling the user to select the box would not help
    // when the slider could not move anyway.
    const QString strTip =
        !*adjustable ? m_strNotAdjustable
        : bChecked   ? NHScannerQTModule::tr("Fine-tune the sensitivity level for the double-feed sensor(s)")
                     : m_strSelectDfd;
    // The labels carry a tip only while they are disabled, to say why; the empty string clears the
    // reason a previous fill may have left.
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

void DocumentPageFill::FillFoldedCorner() {
    const long long llPageLength = m_Reader.Int(kPageLength, 1);
    const long long llResolution = m_Reader.Int(kResolution, 1);
    // A document without the auto-crop setting counts as On, so its absence does not block
    // folded-corner detection.
    const bool bAutoCrop = m_Reader.Text(kAutoCrop).value_or(u"On") == u"On";

    QCheckBox* const pDogEar = ui.m_chkScnrDocDetectDogEar;
    // Changes the enabled state of the length row and nothing else. Its tips follow in
    // FillFoldedCornerLength, which works them out from this state, so each branch below has to
    // call it.
    auto enableDogEarRow = [&](bool bEnabled) {
        SetEnabled({ui.m_spnScnrDocDetectDogEarLen, ui.m_lblScnrDocDetectDogEarLen,
                    ui.m_lblScnrDocDetectDogEarLenDim},
                   bEnabled);
    };
    const std::u16string strDogEarRange =
        paths::SensorSetting(paths::kFoldedCorner, paths::kDogEarLengthValue);
    if (m_bLongDocument) {
        // The branches run from the widest obstacle to the narrowest, and the first that applies
        // decides the tip: split mode on, sensor missing, page too long, state missing. Only then
        // does the sensor's own state count. Where another setting rules detection out the tick is
        // removed on the page, even if the document says On.
        pDogEar->setEnabled(false);
        pDogEar->setToolTip(NHScannerQTModule::tr("Deselect \"Split long document\" to enable this option"));
        pDogEar->setChecked(false);
        enableDogEarRow(false);
    } else if (!m_Reader.Select(paths::SensorItem(paths::kFoldedCorner))) {
        Unavailable({pDogEar});
        enableDogEarRow(false);
    } else if (const PageLengthLimit limit = ReadPageLengthLimit(m_Reader, llResolution);
               limit.Exceeded(llPageLength)) {
        // The limit was worked out for the current resolution. When it comes from a number of
        // lines, a lower resolution helps as well as a shorter page, so the tip names both;
        // otherwise it speaks of the length alone.
        pDogEar->setEnabled(false);
        pDogEar->setToolTip(limit.bFromLines
                                ? NHScannerQTModule::tr(
                                      "Decrease the resolution and/or the page length to enable this option")
                                : NHScannerQTModule::tr(
                                      "This option is not available when the page length exceeds 14 inches"));
        pDogEar->setChecked(false);
        enableDogEarRow(false);
    } else if (const auto state = m_Reader.Text(SensorState(paths::kFoldedCorner)); !state) {
        Unavailable({pDogEar});
        enableDogEarRow(false);
    } else {
        pDogEar->setChecked(*state == u"On");
        // A sensor with one choice is settled before auto crop is looked at. It keeps the
        // document's tick, and the length row stays disabled even if that tick is On.
        if (m_Reader.Choices(SensorStateChoices(paths::kFoldedCorner)) == 1) {
            pDogEar->setEnabled(false);
            enableDogEarRow(false);
            pDogEar->setToolTip(Always(pDogEar));
        } else if (bAutoCrop) {
            pDogEar->setEnabled(true);
            pDogEar->setToolTip(
                NHScannerQTModule::tr("Detect when an item being scanned has a corner folded down"));
            const bool bChecked = pDogEar->isChecked();
            // The spin box is filled only when the box is ticked, since && stops at the first
            // false. A ticked box with an incomplete range item also leaves the row disabled.
            enableDogEarRow(bChecked && SetUpLengthSpinBox(m_Module, m_Reader, strDogEarRange,
                                                           ui.m_spnScnrDocDetectDogEarLen));
        } else {
            pDogEar->setEnabled(false);
            pDogEar->setChecked(false);
            pDogEar->setToolTip(NHScannerQTModule::tr("Select \"Straighten image\" to enable this option"));
            enableDogEarRow(false);
        }
    }
}

void DocumentPageFill::FillFoldedCornerLength() {
    // A document without this length hides the row instead of disabling it. Otherwise the tip
    // depends on the enabled state FillFoldedCorner has just set, so the two steps cannot be
    // swapped.
    if (m_Reader.Exists(paths::SensorSetting(paths::kFoldedCorner, paths::kDogEarLengthValue))) {
        SetToolTip({ui.m_spnScnrDocDetectDogEarLen, ui.m_lblScnrDocDetectDogEarLen,
                    ui.m_lblScnrDocDetectDogEarLenDim},
                   ui.m_spnScnrDocDetectDogEarLen->isEnabled()
                       ? NHScannerQTModule::tr("Input the length of the folded corner area")
                       : NHScannerQTModule::tr("Select \"Detect folded corners\" to enable this option"));
        ui.m_lblScnrDocDetectDogEarLenDim->setText(UnitsLabel(m_Module.CurrentRulerUnits()));
    } else {
        SetHidden({ui.m_spnScnrDocDetectDogEarLen, ui.m_lblScnrDocDetectDogEarLen,
                   ui.m_lblScnrDocDetectDogEarLenDim});
    }
}

void DocumentPageFill::FillSplitLongDocument() {
    const bool bSplitRange = m_Reader.Exists(kSplitLengthRange);
    for (QWidget* pWidget : std::initializer_list<QWidget*>{
             ui.m_lblScnrDocSplitDocLen, ui.m_spnScnrDocSplitDocLen, ui.m_lblScnrDocSplitDocLenDim}) {
        // Set on each fill in both directions, so the row comes back when a later document has the
        // range again.
        pWidget->setVisible(bSplitRange);
    }
    const auto mode = m_Reader.Text(kLongDocumentMode);
    if (!mode) {
        Unavailable({ui.m_chkScnrDocSplitLongImage, ui.m_lblScnrDocSplitDocLen, ui.m_spnScnrDocSplitDocLen,
                     ui.m_lblScnrDocSplitDocLenDim});
        return;
    }
    QCheckBox* const pSplit = ui.m_chkScnrDocSplitLongImage;
    // Long length decides whether the box can be clicked, and the document's mode decides whether
    // it is ticked. The length row below follows the tick, not the box's enabled state.
    pSplit->setEnabled(m_bLongLength);
    pSplit->setToolTip(
        m_bLongLength
            ? NHScannerQTModule::tr("If the value in the \"Document size\" custom field is less than the "
                                    "actual document length,<br/> the scanned page will be split across "
                                    "multiple images.")
            : NHScannerQTModule::tr("Select \"Long document\" to enable this option"));
    pSplit->setChecked(*mode == u"On");
    const bool bChecked = pSplit->isChecked();
    SetEnabled({ui.m_lblScnrDocSplitDocLen, ui.m_spnScnrDocSplitDocLen, ui.m_lblScnrDocSplitDocLenDim},
               bChecked);
    SetToolTip({ui.m_lblScnrDocSplitDocLen, ui.m_spnScnrDocSplitDocLen, ui.m_lblScnrDocSplitDocLenDim},
               bChecked ? NHScannerQTModule::tr("Input the physical document length")
                        : NHScannerQTModule::tr("Select \"Split long document\" to enable this option"));
    // Without the range, or with an incomplete one, Unavailable below replaces the enabled state
    // and the tips just given to the row. It must therefore stay after them.
    const bool bSetUp =
        bSplitRange && SetUpLengthSpinBox(m_Module, m_Reader, kSplitLengthRange, ui.m_spnScnrDocSplitDocLen);
    ui.m_lblScnrDocSplitDocLenDim->setText(UnitsLabel(m_Module.CurrentRulerUnits()));
    if (!bSetUp) {
        Unavailable({ui.m_lblScnrDocSplitDocLen, ui.m_spnScnrDocSplitDocLen, ui.m_lblScnrDocSplitDocLenDim});
    }
}

void DocumentPageFill::FillExitSpeed() {
    const auto state = m_Reader.Text(kExitSpeedState);
    if (!state) {
        Unavailable({ui.m_chkScnrDocFeedSpeedControl});
        return;
    }
    QCheckBox* const pExit = ui.m_chkScnrDocFeedSpeedControl;
    pExit->setChecked(*state == u"On");
    // The tick is already set at this point, which Always needs for its wording.
    if (m_Reader.Choices(kExitSpeedChoices) == 1) {
        pExit->setEnabled(false);
        pExit->setToolTip(Always(pExit));
    } else {
        pExit->setEnabled(true);
        pExit->setToolTip(
            NHScannerQTModule::tr("Slow the exit rollers to help keep short items in the output tray"));
    }
}

void DocumentPageFill::FillDocumentHandling() {
    // Index 1 is shown for Fragile; another text, or no paper-handling setting, shows index 0. The
    // index is set once at the end, so the unavailable case also resets what an earlier fill
    // showed.
    int iSpeed = 0;
    if (const auto handling = m_Reader.Text(kPaperHandling)) {
        iSpeed = *handling == u"Fragile" ? 1 : 0;
        if (m_Reader.Choices(kScanSpeedChoices) == 1) {
            Fixed({ui.m_cbxScnrDocSpeed, ui.m_lblScnrDocSpeed});
        } else {
            SetEnabled({ui.m_cbxScnrDocSpeed, ui.m_lblScnrDocSpeed}, true);
            ui.m_cbxScnrDocSpeed->setToolTip(
                NHScannerQTModule::tr("Select the document type.<br/>\"Delicate\" will reduce the document "
                                      "feeder speed to protect fragile documents."));
            ui.m_lblScnrDocSpeed->setToolTip(QString());
        }
    } else {
        Unavailable({ui.m_cbxScnrDocSpeed, ui.m_lblScnrDocSpeed});
    }
    ui.m_cbxScnrDocSpeed->setCurrentIndex(iSpeed);
}

void DocumentPageFill::FillSensorAction(std::u16string_view type, QComboBox* pCombo, QLabel* pLabel,
                                        const QString& strTip, std::initializer_list<const char16_t*> actions,
                                        bool* pbOn) {
    // Index 0 stands until the sensor proves to be on, so a sensor that is off or missing shows no
    // action even if the document still holds one for it.
    int iIndex = 0;
    if (const auto state = m_Reader.Text(SensorState(type))) {
        SetEnabled({pCombo, pLabel}, true);
        SetToolTip({pCombo, pLabel}, strTip);
        if (*state == u"On") {
            // Only ever set to true: the caller must start with false. Control sheet and file
            // separation pass null because no later step asks about them.
            if (pbOn != nullptr) {
                *pbOn = true;
            }
            iIndex = SensorActionIndex(m_Reader.Text(SensorAction(type)), actions);
        }
        // Nothing is left to choose when the state has one choice and either that state is Off or
        // the action has one choice too. A sensor that is fixed On but offers two actions stays
        // selectable. This comes after the enabling above because it has to override it.
        if (m_Reader.Choices(SensorStateChoices(type)) == 1 &&
            (*state == u"Off" || m_Reader.Choices(SensorActionChoices(type)) == 1)) {
            Fixed({pCombo, pLabel});
        }
    } else {
        Unavailable({pCombo, pLabel});
    }
    pCombo->setCurrentIndex(iIndex);
}

void DocumentPageFill::FillSheetActions() {
    FillSensorAction(paths::kControlSheet, ui.m_cbxScnrDocControlSheetAction,
                     ui.m_lblScnrDocControlSheetAction,
                     NHScannerQTModule::tr("Select the action to perform when a control sheet is detected"),
                     {u"IncludeContinue", u"ExcludeContinue"}, nullptr);
    // The names fill entries 1 to 4 in this order, so IncludeStop selects entry 3. The shorter
    // lists of the other two sensors share the first two entries.
    FillSensorAction(
        paths::kSeparationSheet, ui.m_cbxScnrDocSeparationSheetAction, ui.m_lblScnrDocSeparationSheetAction,
        NHScannerQTModule::tr("Select the action to perform when a file separation sheet is detected"),
        {u"IncludeContinue", u"ExcludeContinue", u"IncludeStop", u"ExcludeStop"}, nullptr);

    // All three must be found as Off. A missing setting is not Off, so it leads to the refusal
    // below, with the general reason unless one of the others is found On.
    if (m_Reader.Exists(kLongLengthOff) && m_Reader.Exists(ListedSensorIs(paths::kControlSheet, u"Off")) &&
        m_Reader.Exists(ListedSensorIs(paths::kSeparationSheet, u"Off"))) {
        FillSensorAction(paths::kPatchCode, ui.m_cbxScnrDocPatchCodesAction, ui.m_lblScnrDocPatchCodesAction,
                         NHScannerQTModule::tr("Select the action to perform when a patch code is detected"),
                         {u"IncludeContinue", u"ExcludeContinue"}, &m_bPatchOn);
        return;
    }
    // Later tests overwrite earlier ones, so the last one that applies gives the tip. With long
    // length and file separation both on, the tip names file separation; the user learns of the
    // long document at the next fill.
    QString strReason = m_strUnavailable;
    if (m_Reader.Exists(kLongLengthOn)) {
        strReason = NHScannerQTModule::tr("Deselect \"Long document\" to enable this option");
    }
    if (m_Reader.Exists(ListedSensorIs(paths::kControlSheet, u"On"))) {
        strReason = NHScannerQTModule::tr("Deselect \"Control sheet\" to enable this option");
    }
    if (m_Reader.Exists(ListedSensorIs(paths::kSeparationSheet, u"On"))) {
        strReason = NHScannerQTModule::tr("Deselect \"File separation\" to enable this option");
    }
    // Shows no action while the document keeps its own. m_bPatchOn remains false on this path, so
    // the two steps that follow disable their controls as well.
    ui.m_cbxScnrDocPatchCodesAction->setCurrentIndex(0);
    SetEnabled({ui.m_cbxScnrDocPatchCodesAction, ui.m_lblScnrDocPatchCodesAction}, false);
    SetToolTip({ui.m_cbxScnrDocPatchCodesAction, ui.m_lblScnrDocPatchCodesAction}, strReason);
}

void DocumentPageFill::FillSearchDirection() {
    const std::u16string strDirection = paths::SensorSetting(paths::kPatchCode, paths::kPatchDirection);
    const std::u16string strSearch = paths::SensorSetting(paths::kPatchCode, paths::kPatchSearch);
    const auto direction = m_Reader.Text(strDirection + paths::kCurrentValue);
    const auto search = m_Reader.Text(strSearch + paths::kCurrentValue);
    QComboBox* const pDirection = ui.m_cbxScnrDocSearchDirectionVertHoriz;
    QComboBox* const pSearch = ui.m_cbxScnrDocSearchDirectionFwdBack;
    // The two combo boxes work as a pair: if either value is missing, both are disabled along with
    // their label.
    if (!direction || !search) {
        Unavailable({ui.m_lblScnrDocSearchDirection, pDirection, pSearch});
        return;
    }
    // The directions in the document are shown even while no patch-code action is selected; they
    // just cannot be changed.
    SetEnabled({ui.m_lblScnrDocSearchDirection, pDirection, pSearch}, m_bPatchOn);
    ui.m_lblScnrDocSearchDirection->setToolTip(m_bPatchOn ? QString() : m_strSelectAction);
    // Every text other than Horizontal shows entry 1, and likewise every text other than Forward
    // in the line below.
    pDirection->setCurrentIndex(*direction == u"Horizontal" ? 0 : 1);
    pSearch->setCurrentIndex(*search == u"Forward" ? 0 : 1);
    // Fixed must follow the enabling above, as it disables the box again even with a patch-code
    // action selected. The other branch sets the tip alone and leaves the enabled state as it is.
    if (m_Reader.Choices(strDirection + paths::kChoices) == 1) {
        Fixed({pDirection});
    } else {
        pDirection->setToolTip(
            m_bPatchOn
                ? NHScannerQTModule::tr("Select the expected orientation of the patch code relative to the "
                                        "feed direction of the scanned item")
                : m_strSelectAction);
    }
    if (m_Reader.Choices(strSearch + paths::kChoices) == 1) {
        Fixed({pSearch});
    } else {
        pSearch->setToolTip(
            m_bPatchOn
                ? NHScannerQTModule::tr("Select the direction to read the detected patch code, relative to "
                                        "left or top edge of the scanned item.<br/>Which edge depends on the "
                                        "selected patch code orientation.")
                : m_strSelectAction);
    }
    // The label serves both boxes, so it is greyed only when neither can be used. With one
    // direction fixed and the other free it stays enabled.
    if (!pDirection->isEnabled() && !pSearch->isEnabled()) {
        ui.m_lblScnrDocSearchDirection->setEnabled(false);
    }
}

void DocumentPageFill::FillThreshold() {
    const std::u16string strThreshold =
        paths::SensorSetting(paths::kPatchCode, paths::kPatchCodeThresholdValue);
    if (!m_Reader.Exists(strThreshold)) {
        Unavailable({ui.m_sldrScnrDocPatchCodesThreshold, ui.m_lblScnrDocPatchCodesThresholdHdr,
                     ui.m_lblScnrDocPatchCodesThresholdVal, ui.m_pxmScnrDocPatchCodesThresholdMin,
                     ui.m_pxmScnrDocPatchCodesThresholdMax});
        return;
    }
    const std::optional<bool> adjustable =
        SetUpSlider(m_Reader, strThreshold, ui.m_sldrScnrDocPatchCodesThreshold);
    if (!adjustable) {
        return;
    }
    // Shows the slider's position, not the document's text: a value of 100 with a Step of 5 reads
    // 20. It is set here by hand, after SetUpSlider, because the slider's signals are blocked
    // during the fill and no slot can update it.
    ui.m_lblScnrDocPatchCodesThresholdVal->setText(
        QString::number(ui.m_sldrScnrDocPatchCodesThreshold->value()));
    const bool bEnabled = m_bPatchOn && *adjustable;
    // As with the double-feed sensitivity, a range that cannot move is reported before the missing
    // patch-code action, since selecting one would not free the slider.
    const QString strTip =
        !*adjustable ? m_strNotAdjustable
        : m_bPatchOn
            ? NHScannerQTModule::tr(
                  "Adjust the midpoint gray level for deciding what is black and what is white on "
                  "the patch code sheet.<br/>Lower this value if your patch code appears on a darker "
                  "background. Raise this value if your patch code appears on a lighter background.")
            : m_strSelectAction;
    ui.m_sldrScnrDocPatchCodesThreshold->setEnabled(bEnabled);
    ui.m_sldrScnrDocPatchCodesThreshold->setToolTip(strTip);
    SetEnabled({ui.m_lblScnrDocPatchCodesThresholdHdr, ui.m_lblScnrDocPatchCodesThresholdVal,
                ui.m_pxmScnrDocPatchCodesThresholdMin, ui.m_pxmScnrDocPatchCodesThresholdMax},
               bEnabled);
    SetToolTip({ui.m_lblScnrDocPatchCodesThresholdHdr, ui.m_lblScnrDocPatchCodesThresholdVal,
                ui.m_pxmScnrDocPatchCodesThresholdMin, ui.m_pxmScnrDocPatchCodesThresholdMax},
               bEnabled ? QString() : strTip);
}

// The WIA driver offers no folded-corner, file-separation or patch-code settings.
void DocumentPageFill::HideWhatWiaLacks() {
    if (!m_bWIA) {
        return;
    }
    SetHidden({ui.m_chkScnrDocDetectDogEar, ui.m_spnScnrDocDetectDogEarLen, ui.m_lblScnrDocDetectDogEarLen,
               ui.m_lblScnrDocDetectDogEarLenDim, ui.m_lblScnrDocSeparationSheetAction,
               ui.m_cbxScnrDocSeparationSheetAction, ui.m_lblScnrDocPatchCodesAction,
               ui.m_cbxScnrDocPatchCodesAction, ui.m_lblScnrDocSearchDirection,
               ui.m_cbxScnrDocSearchDirectionVertHoriz, ui.m_cbxScnrDocSearchDirectionFwdBack,
               ui.m_lblScnrDocPatchCodesThresholdHdr, ui.m_lblScnrDocPatchCodesThresholdVal,
               ui.m_pxmScnrDocPatchCodesThresholdMin, ui.m_pxmScnrDocPatchCodesThresholdMax,
               ui.m_sldrScnrDocPatchCodesThreshold});
    // The spacer now takes up the height the hidden controls gave up, which keeps the remaining
    // ones together. Qt does not notice a changed spacer by itself, so the layout has to be
    // invalidated before it is activated again.
    ui.m_spcrScnrDocRightBottom->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
    ui.m_glytScnrDocColumnRight->invalidate();
    ui.m_glytScnrDocColumnRight->activate();
    ui.m_glytScnrDocColumnRight->update();
}

} // namespace

// Refills the page from a freshly fetched document. If the form is not built yet, or the fetch
// gives anything but S_OK, it returns before touching a control, so the page keeps what it last
// showed.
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

    // The programmatic changes below must not run the page's writers.
    std::vector<QSignalBlocker> blockers;
    // A control whose value or tick the fill sets belongs in this list; left out, its change
    // signal would reach the slots that write settings.
    for (QWidget* pWidget : std::initializer_list<QWidget*>{
             ui.m_chkScnrDocDfd, ui.m_chkScnrDocDetectDogEar, ui.m_spnScnrDocDetectDogEarLen,
             ui.m_lblScnrDocDetectDogEarLen, ui.m_lblScnrDocDetectDogEarLenDim, ui.m_spnScnrDocSplitDocLen,
             ui.m_lblScnrDocSplitDocLen, ui.m_lblScnrDocSplitDocLenDim, ui.m_cbxScnrDocSpeed,
             ui.m_chkScnrDocFeedSpeedControl, ui.m_chkScnrDocSplitLongImage, ui.m_sldrScnrDocDfdSens,
             ui.m_cbxScnrDocSeparationSheetAction, ui.m_cbxScnrDocPatchCodesAction,
             ui.m_cbxScnrDocSearchDirectionVertHoriz, ui.m_cbxScnrDocSearchDirectionFwdBack,
             ui.m_sldrScnrDocPatchCodesThreshold, ui.m_cbxScnrDocControlSheetAction}) {
        // Moving a QSignalBlocker hands its block over, so the vector may grow freely. The blocks
        // last until the function returns, which is after Run has finished, and each then restores
        // the widget's earlier blocking state.
        blockers.emplace_back(pWidget);
    }
    DocumentPageFill(*this, reader, ui).Run();
}
