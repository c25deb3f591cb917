// The document-handling page: what a fill shows for the built-in documents and their variants,
// and what each control writes back to the HAL.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSlider>

#include <vector>

#include "PageDocument.h"
#include "PageFillCases.h"
#include "PanelTestSupport.h"
#include "WidgetStateText.h"

namespace cfgpanel_tests {
namespace {

// Checks how the document-handling page turns a scanner's XML capability document into widget
// states and tooltips. Most of the work is in one table: each row takes a built-in document, may
// edit it through a PageDocument, and lists the state words and tips that chosen widgets must then
// show. Two further tests build the module by hand, because they need units followed by an extra
// refresh, or a fetch that goes wrong. In those the FakeHAL gets its answer first, then the module
// is attached, and only then are the widgets read. The XPath constants below are the places that
// the edits change.
const std::u16string kDfdState = SensorPath(settings_paths::kDoubleFeed) + u"/IsEnabled/Enum/Value";
const std::u16string kDogEarState = SensorPath(settings_paths::kFoldedCorner) + u"/IsEnabled/Enum/Value";
const std::u16string kControlSheetState =
    SensorPath(settings_paths::kControlSheet) + u"/IsEnabled/Enum/Value";
const std::u16string kSeparationState =
    SensorPath(settings_paths::kSeparationSheet) + u"/IsEnabled/Enum/Value";
const std::u16string kPatchState = SensorPath(settings_paths::kPatchCode) + u"/IsEnabled/Enum/Value";
// The patch code threshold node carries the value as its text and the range as attributes, so the
// cases below edit it both with Text and with Attribute.
const std::u16string kThreshold =
    settings_paths::SensorSetting(settings_paths::kPatchCode, settings_paths::kPatchCodeThresholdValue);
const std::u16string kLongLength = AnyChoices(settings_paths::kLongLength);
const std::u16string kLongDocument = AnyChoices(settings_paths::kLongDocumentMode);
// The page length is held in thousandths of an inch: 14000 is the 14 inches at which folded-corner
// detection is still offered, and 17000 is past it.
const std::u16string kPageLength = kSetMonoStream + u"/.//" + settings_paths::kFrameLength;
const std::u16string kResolution =
    kSetMonoStream + u"/.//" + settings_paths::CurrentOf(settings_paths::kResolutions);

// These texts are compared with the tooltips as shown to the user, so a change of wording on the
// page has to be made here as well.
constexpr char kUnavailable[] = "This option is not available with the current settings";
constexpr char kFixed[] = "This option cannot be changed";
constexpr char kSelectAction[] = "Select a patch code action to enable this option";
constexpr char kDogEarOn[] = "Detect when an item being scanned has a corner folded down";

// Each case fills a fresh module from its own variant of a built-in document.
TEST(DocumentHandlingPageFill, FillRulesOnTheBuiltInDocumentsAndTheirVariants) {
    // A row holds the case name, the number of the built-in document, an edit or nullptr for the
    // document as it is, and the expected widgets. The state words need not be complete: the
    // sensitivity slider is checked with its range in the first row and by value alone in others.
    // Document 110 hides the lengths for folded corners and for splitting, while document 111
    // shows them, so a case about those lengths has to start from 111.
    const std::vector<FillCase> cases = {
        {"Document110",
         110,
         nullptr,
         {{"m_chkScnrDocDfd", "enabled unchecked",
           "Detect when more than one item is being fed through at a single time"},
          {"m_sldrScnrDocDfdSens", "disabled value=0 range=-1..1",
           "Select \"Detect double feeds\" to enable this option"},
          {"m_lblScnrDocDfdSensMid", "disabled", "Select \"Detect double feeds\" to enable this option"},
          {"m_chkScnrDocDetectDogEar", "enabled unchecked", kDogEarOn},
          {"m_spnScnrDocDetectDogEarLen", "hidden"},
          {"m_lblScnrDocDetectDogEarLenDim", "hidden"},
          {"m_chkScnrDocSplitLongImage", "disabled unchecked",
           "Select \"Long document\" to enable this option"},
          {"m_spnScnrDocSplitDocLen", "hidden"},
          {"m_chkScnrDocFeedSpeedControl", "enabled unchecked",
           "Slow the exit rollers to help keep short items in the output tray"},
          {"m_cbxScnrDocSpeed", "enabled index=0"},
          {"m_lblScnrDocSpeed", "enabled", ""},
          {"m_cbxScnrDocControlSheetAction", "enabled index=0",
           "Select the action to perform when a control sheet is detected"},
          {"m_cbxScnrDocSeparationSheetAction", "enabled index=0"},
          {"m_cbxScnrDocPatchCodesAction", "enabled index=0",
           "Select the action to perform when a patch code is detected"},
          {"m_lblScnrDocSearchDirection", "disabled", kSelectAction},
          {"m_cbxScnrDocSearchDirectionVertHoriz", "disabled index=1", kSelectAction},
          {"m_cbxScnrDocSearchDirectionFwdBack", "disabled index=0", kSelectAction},
          {"m_sldrScnrDocPatchCodesThreshold", "disabled value=128 range=0..255", kSelectAction},
          {"m_lblScnrDocPatchCodesThresholdVal", "disabled text=128", kSelectAction}}},
        {"Document111",
         111,
         nullptr,
         {{"m_chkScnrDocDetectDogEar", "enabled unchecked", kDogEarOn},
          {"m_spnScnrDocDetectDogEarLen", "disabled shown",
           "Select \"Detect folded corners\" to enable this option"},
          {"m_lblScnrDocDetectDogEarLenDim", "disabled shown text=inches"},
          {"m_spnScnrDocSplitDocLen", "disabled shown value=195.00 range=100.00..3937.01",
           "Select \"Split long document\" to enable this option"},
          {"m_lblScnrDocSplitDocLenDim", "text=inches"}}},
        {"DoubleFeedOn",
         110,
         [](PageDocument& d) { d.Current(kDfdState, u"On"); },
         {{"m_chkScnrDocDfd", "enabled checked"},
          {"m_sldrScnrDocDfdSens", "enabled value=0",
           "Fine-tune the sensitivity level for the double-feed sensor(s)"},
          {"m_lblScnrDocDfdSensHdr", "enabled", ""},
          {"m_lblScnrDocDfdSensMax", "enabled", ""}}},
        {"DoubleFeedAlwaysOn",
         110,
         [](PageDocument& d) { d.Current(kDfdState, u"On").Remove(kDfdState + u"[.='Off']"); },
         {{"m_chkScnrDocDfd", "disabled checked", "This option is always turned on"}}},
        {"SensitivityWithoutStep",
         110,
         [](PageDocument& d) {
             // Without a step the sensitivity value cannot be mapped to slider positions, so the
             // slider is disabled. It shows value 1, as it does after a failed fetch, and not the
             // 0 in -1..1 that document 110 otherwise gives.
             d.RemoveAttribute(settings_paths::SensorSetting(settings_paths::kDoubleFeed,
                                                             settings_paths::kSensitivityValue),
                               u"Step");
         },
         {{"m_sldrScnrDocDfdSens", "disabled value=1 range=0..2"}}},
        {"LongLengthOn",
         111,
         [](PageDocument& d) { d.Current(kLongLength, u"On"); },
         {{"m_chkScnrDocDfd", "disabled", "Deselect \"Long document\" to enable this option"},
          {"m_chkScnrDocSplitLongImage", "enabled unchecked",
           "If the value in the \"Document size\" custom field is less than the actual document length,<br/> "
           "the "
           "scanned page will be split across multiple images."},
          {"m_spnScnrDocSplitDocLen", "disabled"},
          {"m_cbxScnrDocPatchCodesAction", "disabled index=0",
           "Deselect \"Long document\" to enable this option"}}},
        {"SplitLongDocumentOn",
         111,
         [](PageDocument& d) {
             // Folded-corner detection is set to On as well, to show that splitting wins: the box
             // must be unchecked and disabled although the document says On. The long document
             // mode needs the long length to be on too, since the split box is only enabled with
             // it.
             d.Current(kLongLength, u"On").Current(kLongDocument, u"On").Current(kDogEarState, u"On");
         },
         {{"m_chkScnrDocDetectDogEar", "disabled unchecked",
           "Deselect \"Split long document\" to enable this option"},
          {"m_spnScnrDocDetectDogEarLen", "disabled"},
          {"m_chkScnrDocSplitLongImage", "enabled checked"},
          {"m_spnScnrDocSplitDocLen", "enabled", "Input the physical document length"},
          {"m_lblScnrDocSplitDocLen", "enabled", "Input the physical document length"}}},
        {"PageLongerThanTheLengthLimit",
         110,
         [](PageDocument& d) { d.Current(kDogEarState, u"On").Text(kPageLength, u"17000"); },
         {{"m_chkScnrDocDetectDogEar", "disabled unchecked",
           "This option is not available when the page length exceeds 14 inches"}}},
        {"PageAtTheLengthLimit",
         110,
         [](PageDocument& d) { d.Current(kDogEarState, u"On").Text(kPageLength, u"14000"); },
         {{"m_chkScnrDocDetectDogEar", "enabled checked", kDogEarOn}}},
        {"PageLongerThanTheLineLimit",
         111,
         [](PageDocument& d) {
             // MaxLen limits the number of scan lines, not the length itself. The edge fits a
             // resolution of 300: 16747 thousandths of an inch times 300 is 5024.1 lines, just
             // over 5024. The tip therefore offers a lower resolution as a way out, which the
             // 14-inch tip does not.
             d.Attribute(SensorPath(settings_paths::kFoldedCorner), u"MaxLen", u"5024")
                 .Text(kPageLength, u"16747");
         },
         {{"m_chkScnrDocDetectDogEar", "disabled unchecked",
           "Decrease the resolution and/or the page length to enable this option"}}},
        {"PageAtTheLineLimit",
         111,
         [](PageDocument& d) {
             // One thousandth of an inch less gives 5023.8 lines at 300 per inch, which is within
             // 5024. The page is also longer than 14 inches, so an enabled box shows that MaxLen
             // decides here and the fixed length limit does not.
             d.Attribute(SensorPath(settings_paths::kFoldedCorner), u"MaxLen", u"5024")
                 .Text(kPageLength, u"16746");
         },
         {{"m_chkScnrDocDetectDogEar", "enabled", kDogEarOn}}},
        // A resolution of 0 gives scan lines no length: there is no limit, and no division by it.
        {"LineLimitAtResolutionZero",
         111,
         [](PageDocument& d) {
             // The length of 90 inches is far beyond both limits used above, so the box can only
             // be enabled if the line limit is dropped altogether at this resolution.
             d.Attribute(SensorPath(settings_paths::kFoldedCorner), u"MaxLen", u"5024")
                 .Text(kPageLength, u"90000")
                 .Text(kResolution, u"0");
         },
         {{"m_chkScnrDocDetectDogEar", "enabled", kDogEarOn}}},
        {"FoldedCornerOnWithItsLength",
         111,
         [](PageDocument& d) { d.Current(kDogEarState, u"On"); },
         {{"m_chkScnrDocDetectDogEar", "enabled checked"},
          {"m_spnScnrDocDetectDogEarLen", "enabled value=0.40 range=0.10..2.50",
           "Input the length of the folded corner area"},
          {"m_lblScnrDocDetectDogEarLen", "enabled", "Input the length of the folded corner area"}}},
        {"AutomaticCropOff",
         111,
         [](PageDocument& d) {
             // The path picks the automatic crop of the item that has the image source's name and
             // is marked as set, so other items with a crop setting are left alone. The stored On
             // of the folded-corner sensor must not show through: without the crop the box is
             // unchecked and its length is disabled.
             d.Current(kDogEarState, u"On")
                 .Current(AnySetting(u"Item[@Name='" + std::u16string(settings_paths::kImageSourceName) +
                                     u"'][@IsSet='true']/") +
                              settings_paths::kAutoCrop + u"/Enum/Value",
                          u"Off");
         },
         {{"m_chkScnrDocDetectDogEar", "disabled unchecked",
           "Select \"Straighten image\" to enable this option"},
          {"m_spnScnrDocDetectDogEarLen", "disabled"}}},
        {"NoFoldedCornerSensor",
         110,
         [](PageDocument& d) { d.Remove(SensorPath(settings_paths::kFoldedCorner)); },
         {{"m_chkScnrDocDetectDogEar", "disabled", kUnavailable}}},
        {"DelicatePaper",
         110,
         [](PageDocument& d) { d.Current(AnyChoices(settings_paths::kPaperHandling), u"Fragile"); },
         {{"m_cbxScnrDocSpeed", "enabled index=1"}}},
        {"NoPaperHandling",
         110,
         [](PageDocument& d) { d.Remove(AnySetting(settings_paths::kPaperHandling)); },
         {{"m_cbxScnrDocSpeed", "disabled index=0", kUnavailable},
          {"m_lblScnrDocSpeed", "disabled", kUnavailable}}},
        {"ControlSheetOn",
         110,
         [](PageDocument& d) {
             // The sensor keeps its on/off state and its action in two separate nodes, while the
             // page has one combo box for both. Both nodes have to be set to reach an entry past
             // the first: On with ExcludeContinue is index 2. A sensor that cannot be turned on
             // stays at index 0, as a later case shows.
             d.Current(kControlSheetState, u"On")
                 .Current(SensorPath(settings_paths::kControlSheet) + u"/Action/Enum/Value",
                          u"ExcludeContinue");
         },
         {{"m_cbxScnrDocControlSheetAction", "enabled index=2"},
          {"m_cbxScnrDocPatchCodesAction", "disabled index=0",
           "Deselect \"Control sheet\" to enable this option"},
          {"m_lblScnrDocPatchCodesAction", "disabled", "Deselect \"Control sheet\" to enable this option"}}},
        {"ControlSheetAndFileSeparationOn",
         110,
         [](PageDocument& d) {
             // With both sheets on, either one would block the patch codes, but the tip can name
             // just one of them. File separation takes precedence over the control sheet. On with
             // ExcludeStop is index 4 of the separation combo box.
             d.Current(kControlSheetState, u"On")
                 .Current(kSeparationState, u"On")
                 .Current(SensorPath(settings_paths::kSeparationSheet) + u"/Action/Enum/Value",
                          u"ExcludeStop");
         },
         {{"m_cbxScnrDocSeparationSheetAction", "enabled index=4"},
          {"m_cbxScnrDocPatchCodesAction", "disabled index=0",
           "Deselect \"File separation\" to enable this option"}}},
        {"ControlSheetThatCannotChange",
         110,
         [](PageDocument& d) { d.Remove(kControlSheetState + u"[.='On']"); },
         {{"m_cbxScnrDocControlSheetAction", "disabled index=0", kFixed}}},
        {"PatchCodeOn",
         110,
         [](PageDocument& d) { d.Current(kPatchState, u"On"); },
         {{"m_cbxScnrDocPatchCodesAction", "enabled index=1"},
          {"m_lblScnrDocSearchDirection", "enabled", ""},
          {"m_cbxScnrDocSearchDirectionVertHoriz", "enabled index=1",
           "Select the expected orientation of the patch code relative to the feed direction of the scanned "
           "item"},
          {"m_cbxScnrDocSearchDirectionFwdBack", "enabled index=0"},
          {"m_sldrScnrDocPatchCodesThreshold", "enabled value=128"},
          {"m_lblScnrDocPatchCodesThresholdHdr", "enabled", ""}}},
        {"PatchCodeOffWithOneSearchDirection",
         110,
         [](PageDocument& d) {
             // Two reasons to disable the direction meet here: the patch code is off, and with
             // Reverse removed there is no second direction to choose. The forward/backward box
             // must give the lasting reason, that it cannot be changed, because selecting an
             // action would not enable it. The other box still asks for an action.
             d.Remove(SensorPath(settings_paths::kPatchCode) + u"/PatchSearch/Enum/Value[.='Reverse']");
         },
         {{"m_cbxScnrDocSearchDirectionVertHoriz", "disabled", kSelectAction},
          {"m_cbxScnrDocSearchDirectionFwdBack", "disabled", kFixed}}},
        {"ThresholdValue",
         110,
         [](PageDocument& d) { d.Text(kThreshold, u"100"); },
         {{"m_sldrScnrDocPatchCodesThreshold", "value=100"},
          {"m_lblScnrDocPatchCodesThresholdVal", "text=100"}}},
        // The position counts in the range's steps, as the range does and as the write multiplies.
        {"ThresholdInStepsOfTwo",
         110,
         [](PageDocument& d) {
             // With a step of 2, the stored 100 is position 50 and the maximum of 254 is position
             // 127. The maximum is lowered from 255 so that it is a whole number of steps. The
             // label shows the position too, so it reads 50 and not 100.
             d.Attribute(kThreshold, u"Step", u"2")
                 .Attribute(kThreshold, u"Maximum", u"254")
                 .Text(kThreshold, u"100");
         },
         {{"m_sldrScnrDocPatchCodesThreshold", "value=50 range=0..127"},
          {"m_lblScnrDocPatchCodesThresholdVal", "text=50"}}},
        {"WIAMode",
         110,
         [](PageDocument& d) { d.Current(u"/.//WIA/Enum/Value", u"TRUE"); },
         {{"m_chkScnrDocDetectDogEar", "hidden"},
          {"m_cbxScnrDocSeparationSheetAction", "hidden"},
          {"m_lblScnrDocSeparationSheetAction", "hidden"},
          {"m_cbxScnrDocPatchCodesAction", "hidden"},
          {"m_cbxScnrDocSearchDirectionFwdBack", "hidden"},
          {"m_sldrScnrDocPatchCodesThreshold", "hidden"},
          {"m_pxmScnrDocPatchCodesThresholdMax", "hidden"},
          {"m_cbxScnrDocControlSheetAction", "shown enabled"},
          {"m_chkScnrDocDfd", "shown"},
          {"m_cbxScnrDocSpeed", "shown"}}},
    };
    // The function picks the widget that holds the page, reached as the parent of its first panel.
    // The service test saves a picture of the same widget under the same name prefix.
    RunFillCases(
        cases, [](const ModuleProbe& module) { return module.getDocPanelUI(0)->parentWidget(); },
        QStringLiteral("DocumentHandling_"));
}

// The lengths follow the ruler's units, which the module reads before a refresh.
TEST(DocumentHandlingPageFill, LengthsInTheRulersUnits) {
    // The same lengths are written in each unit: 195 inches is 495.3 cm or 4953 mm, and the lower
    // bound of 100 inches is 254.0 cm or 2540 mm. The decimals shrink with the unit, from two for
    // inches to one for centimetres and none for millimetres. Pixels are no unit for a document
    // length, so that row expects inches.
    const struct {
        const char16_t* pszUnits;
        const char* pszSplit;
        const char* pszDim;
    } cases[] = {
        {u"TWUN_INCHES", "value=195.00 range=100.00..3937.01", "text=inches"},
        {u"TWUN_CENTIMETERS", "value=495.3 range=254.0..10000.0", "text=cm"},
        {u"TWUN_MILLIMETERS", "value=4953 range=2540..100000", "text=mm"},
        {u"TWUN_PIXELS", "value=195.00 range=100.00..3937.01", "text=inches"},
    };
    // Qt widgets need an application object, so this call comes before the first ModuleProbe is
    // built.
    PanelApplication();
    for (const auto& c : cases) {
        FakeHAL hal(111);
        PageDocument document(hal->Supported());
        // The edits go into a copy of the supported document, which the fake only hands out once
        // it is set as the output below. That has to happen before the module is attached, since
        // attaching already fetches and fills.
        document.Current(u"/.//UiUnits/Enum/Value", c.pszUnits).Current(kLongLength, u"On");
        hal->OutputFor(KRNHAL_CC_GET_SUPPORTED, document.Xml());
        ModuleProbe module;
        module.setModule_Instance(hal.Dispatch());
        // The units come from the document and are read ahead of a refresh, so the lengths are
        // checked after this explicit refresh and not straight after attaching.
        module.notifyChanged();
        const QString strUnits = QString::fromStdU16String(c.pszUnits);
        // MissingStateWords returns the expected words that the widget does not show. An empty
        // result is a match, and a failure prints just the words that are missing.
        EXPECT_EQ(MissingStateWords(module.Find("m_spnScnrDocSplitDocLen"), c.pszSplit), "")
            << strUnits.toStdString();
        EXPECT_EQ(MissingStateWords(module.Find("m_lblScnrDocSplitDocLenDim"), c.pszDim), "")
            << strUnits.toStdString();
        EXPECT_EQ(MissingStateWords(module.Find("m_lblScnrDocDetectDogEarLenDim"), c.pszDim), "")
            << strUnits.toStdString();
    }
}

// A HAL that fails, or a document that does not load, leaves the form as it was set up.
TEST(DocumentHandlingPageFill, AFailedFetchChangesNothing) {
    PanelApplication();
    // The first pass makes the call itself fail, and the second lets it succeed with XML that
    // cannot be parsed. Both must end in the same untouched form.
    for (const bool bBadDocument : {false, true}) {
        FakeHAL hal(110);
        if (bBadDocument) {
            // The inner element is never closed, so the text is not well-formed and the parser
            // rejects it as a whole.
            hal->OutputFor(KRNHAL_CC_GET_SUPPORTED, u"<Scanner><unclosed></Scanner>");
        } else {
            hal->AnswerWith(KRNHAL_CC_GET_SUPPORTED, KRNHAL_E_LLD_FAILED, -1);
        }
        ModuleProbe module;
        module.setModule_Instance(hal.Dispatch());
        // A fill from document 110 would set this slider to 0, so the value 1 shows that the
        // form's own setting is still there.
        EXPECT_EQ(MissingStateWords(module.Find("m_sldrScnrDocDfdSens"), "disabled value=1"), "");
        EXPECT_EQ(MissingStateWords(module.Find("m_sldrScnrDocPatchCodesThreshold"), "disabled"), "");
        // Document 110 also gives 128, so this does not tell a fill from no fill. It checks that
        // the failure does not blank or reset the label.
        EXPECT_EQ(MissingStateWords(module.Find("m_lblScnrDocPatchCodesThresholdVal"), "text=128"), "");
        // A fill gives this box a tip whether it is enabled or disabled, so an empty one means
        // that the fill did not get as far as the widgets.
        EXPECT_EQ(module.Find("m_chkScnrDocDfd")->toolTip(), QString());
    }
}

} // namespace
} // namespace cfgpanel_tests
