// The image page: what a fill shows for the built-in documents and their variants, the tool tip
// that names a blocking setting, and what the page's controls write.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSlider>

#include <vector>

#include "PageDocument.h"
#include "PageFillCases.h"
#include "PanelTestSupport.h"
#include "Screenshot.h"
#include "WidgetStateText.h"

namespace cfgpanel_tests {
namespace {

// The longer paths below are concatenated from this one as the program starts, in order of
// definition, so it has to stay above kSetQuality and kSetLength. Paths that begin with it reach
// settings of this stream alone. Those made with AnySetting or AnyChoices match the setting
// wherever it occurs, which is six places for automatic brightness in document 111.
const std::u16string kSetStream = kSetMonoStream;
namespace paths = settings_paths;

const std::u16string kFront = paths::Anywhere(paths::ItemNamed(paths::kImageSourceName)) + u"[@ID='Front1']";
const std::u16string kAutoBrightness = AnySetting(paths::kAutoBrightness);
const std::u16string kAutoBrightnessValue = AnyChoices(paths::kAutoBrightness);
const std::u16string kSetQuality = kSetStream + u"/" + paths::kImageQuality + u"/";
const std::u16string kSmoothLine = kSetQuality + paths::kSmoothLine;
// This and kSmoothLinePixels begin with a slash so that they can be appended to kSmoothLine, for
// the one stream a fill reads, or to kAnySmoothLine, for the places a write marks.
const std::u16string kSmoothLinePattern = u"/" + paths::RangeValueOf(paths::kSmoothLinePattern);
const std::u16string kSmoothLinePixels = u"/" + std::u16string(paths::kSmoothLinePixelType) + u"/Enum/Value";
const std::u16string kTextBrightness = kSetQuality + paths::RangeValueOf(paths::kTextBrightness);
// Lengths are in thousandths of an inch: 17000 is over the 14 inch limit named in the tool tip,
// while 14000 lies exactly on it and is still allowed.
const std::u16string kSetLength = kSetStream + u"/.//" + paths::kFrameLength;
const std::u16string kAnySmoothLine = AnySetting(paths::kSmoothLine);

constexpr char kSplitTip[] = "Deselect \"Split long document\" to enable this option";
constexpr char kAutoTip[] =
    "Automatically adjust the overall lightness or darkness of the image.<br/>Turning this "
    "feature on will disable custom brightness, contrast, gamma correction, white level, "
    "and black level.";
constexpr char kSelectSmooth[] = "Select \"Smooth lines\" to enable this option";
constexpr char kBitDepthTip[] =
    "Select \"Black & White\" and a threshold with dithering option in the Bit depth "
    "reduction list to enable this option";
constexpr char kAdjustText[] = "Adjust the overall lightness or darkness of the document's text region";

// The feeder, its front side and its black-and-white stream chosen by a client, in text mode.
void SelectTextStream(PageDocument& d) {
    // Both the selection and the bit depth choice matter to the cases below. In the unedited
    // document 111 the smooth lines box and the text brightness slider are disabled; after these
    // edits they are expected to be enabled.
    d.Attribute(u"/.//DocumentSources/List/Item[@Type='ADF']", u"IsSelected", u"true")
        .Attribute(kFront, u"IsSelected", u"true")
        .Attribute(kSetStream, u"IsSelected", u"true")
        .Current(kSetQuality + paths::kBitDepthReductions + u"/Enum/Value", u"TextAndGraphics(ED)");
}

// Each case gives a name, the number of a built-in document, an edit to make before the fill
// (nullptr for none) and the widgets to look at. A widget's entry holds the state words it must
// show and, where it matters, its tool tip. Words left out, such as the index of a disabled box,
// are not checked.
TEST(ImagePageFill, FillRulesOnTheBuiltInDocumentsAndTheirVariants) {
    const std::vector<FillCase> cases = {
        {"Document110",
         110,
         nullptr,
         {{"m_chkAutoBrightness", "enabled unchecked", kAutoTip},
          {"m_chkSmoothLines", "hidden"},
          {"m_cbxSmoothLinesPattern", "hidden"},
          {"m_lblSmoothLinesPixelType", "hidden"},
          {"m_sldrASBrightness", "hidden"},
          {"m_lblASBrightnessVal", "hidden"},
          {"m_pxmASBrightnessMax", "hidden"}}},
        {"Document111",
         111,
         nullptr,
         {{"m_chkAutoBrightness", "enabled unchecked", kAutoTip},
          {"m_chkSmoothLines", "shown disabled", "Select \"Black & White\" to enable this option"},
          {"m_cbxSmoothLinesPattern", "shown disabled", kSelectSmooth},
          {"m_lblSmoothLinesPixelType", "disabled", kSelectSmooth},
          {"m_sldrASBrightness", "shown disabled", kBitDepthTip},
          {"m_lblASBrightnessHdr", "disabled", kBitDepthTip}}},
        {"SmoothLinesOff",
         111,
         [](PageDocument& d) {
             SelectTextStream(d);
             // With the box available but off, the two lists stay disabled and their tips point to
             // the box, so it is the box and not the stream that holds them back here.
             d.Current(kSmoothLine + u"/" + paths::kIsEnabled + u"/Enum/Value", u"Off");
         },
         {{"m_chkSmoothLines", "enabled unchecked", "Clean up the edges of straight lines"},
          {"m_cbxSmoothLinesPattern", "disabled index=0", kSelectSmooth},
          {"m_cbxSmoothLinesPixelType", "disabled index=0", kSelectSmooth}}},
        {"SmoothLinesOn",
         111,
         [](PageDocument& d) {
             SelectTextStream(d);
             // Only the switch is edited. The indexes 1 and 2 expected below come from the pattern
             // and pixel type that the document already carries.
             d.Current(kSmoothLine + u"/" + paths::kIsEnabled + u"/Enum/Value", u"On");
         },
         {{"m_chkSmoothLines", "enabled checked"},
          {"m_cbxSmoothLinesPattern", "enabled index=1", "Select the number of pixels to be removed"},
          {"m_lblSmoothLinesPattern", "enabled", "Select the number of pixels to be removed"},
          {"m_cbxSmoothLinesPixelType", "enabled index=2", "Select the color of the pixels to be removed"}}},
        {"SmoothLinesPatternOutOfRange",
         111,
         [](PageDocument& d) {
             SelectTextStream(d);
             // The list's first entry stands for the value 1, as the slot test below shows, so 3
             // would be index 2. That is out of range, and the fill falls back to index 0.
             d.Current(kSmoothLine + u"/" + paths::kIsEnabled + u"/Enum/Value", u"On")
                 .Text(kSmoothLine + kSmoothLinePattern, u"3")
                 .Current(kSmoothLine + kSmoothLinePixels, u"Black");
         },
         {{"m_cbxSmoothLinesPattern", "index=0"}, {"m_cbxSmoothLinesPixelType", "index=0"}}},
        {"SmoothLinesPatternZero",
         111,
         [](PageDocument& d) {
             SelectTextStream(d);
             // By the same mapping 0 would give index -1, which in a Qt combo box means no
             // selection; the first entry is expected instead. White at index 1 shows that the
             // pixel type is still filled from its own value.
             d.Current(kSmoothLine + u"/" + paths::kIsEnabled + u"/Enum/Value", u"On")
                 .Text(kSmoothLine + kSmoothLinePattern, u"0")
                 .Current(kSmoothLine + kSmoothLinePixels, u"White");
         },
         {{"m_cbxSmoothLinesPattern", "index=0"}, {"m_cbxSmoothLinesPixelType", "index=1"}}},
        {"TextBrightness",
         111,
         SelectTextStream,
         {{"m_sldrASBrightness", "enabled value=3 range=1..5", kAdjustText},
          {"m_lblASBrightnessVal", "enabled text=50%", kAdjustText}}},
        {"TextBrightnessStepZero",
         111,
         [](PageDocument& d) {
             SelectTextStream(d);
             // A step of zero cannot divide the range into positions. The slider must come out as
             // in the unedited case, with value 3 in 1..5.
             d.Attribute(kTextBrightness, u"Step", u"0");
         },
         {{"m_sldrASBrightness", "enabled value=3 range=1..5"}}},
        {"TextBrightnessInStepsOfTwo",
         111,
         [](PageDocument& d) {
             SelectTextStream(d);
             // The slider counts positions, not raw values. From 2 to 10 in steps of 2 there are
             // (10-2)/2+1 = 5 positions, and 6 is position (6-2)/2+1 = 3. The label then shows
             // (3-1)/(5-1) = 50%.
             d.Attribute(kTextBrightness, u"Minimum", u"2")
                 .Attribute(kTextBrightness, u"Maximum", u"10")
                 .Attribute(kTextBrightness, u"Step", u"2")
                 .Text(kTextBrightness, u"6");
         },
         {{"m_sldrASBrightness", "enabled value=3 range=1..5"}, {"m_lblASBrightnessVal", "text=50%"}}},
        {"TextBrightnessOfOneValue",
         111,
         [](PageDocument& d) {
             SelectTextStream(d);
             // With equal limits the slider has a single position. It stays enabled, but its tip
             // says that it cannot be adjusted, and the label shows 0% because a percentage would
             // need a division by zero.
             d.Attribute(kTextBrightness, u"Maximum", u"1")
                 .Attribute(kTextBrightness, u"Minimum", u"1")
                 .Text(kTextBrightness, u"1");
         },
         {{"m_sldrASBrightness", "enabled range=1..1", "This option cannot be adjusted"},
          {"m_lblASBrightnessVal", "text=0%"}}},
        {"TextBrightnessWithoutStep",
         111,
         [](PageDocument& d) {
             SelectTextStream(d);
             // A missing step is treated differently from a step of 0: here the slider is
             // disabled, as an option that is not available.
             d.RemoveAttribute(kTextBrightness, u"Step");
         },
         {{"m_sldrASBrightness", "disabled", "This option is not available with the current settings"}}},
        {"SplitLongDocumentOn",
         111,
         [](PageDocument& d) {
             // Automatic brightness is stored as On, yet the box must be unchecked: while another
             // setting blocks it, the page does not show the stored value.
             d.Current(AnyChoices(paths::kLongDocumentMode), u"On").Current(kAutoBrightnessValue, u"On");
         },
         {{"m_chkAutoBrightness", "disabled unchecked", kSplitTip}}},
        {"PageLongerThanTheLengthLimit",
         110,
         [](PageDocument& d) { d.Current(kAutoBrightnessValue, u"On").Text(kSetLength, u"17000"); },
         {{"m_chkAutoBrightness", "disabled unchecked",
           "This option is not available when the page length exceeds 14 inches"}}},
        {"PageAtTheLengthLimit",
         110,
         [](PageDocument& d) { d.Current(kAutoBrightnessValue, u"On").Text(kSetLength, u"14000"); },
         {{"m_chkAutoBrightness", "enabled checked", kAutoTip}}},
        {"PageLongerThanTheLineLimit",
         111,
         [](PageDocument& d) { d.Attribute(kAutoBrightness, u"MaxLen", u"5024").Text(kSetLength, u"17000"); },
         {{"m_chkAutoBrightness", "disabled unchecked",
           "Decrease the resolution and/or the page length to enable this option"}}},
        // A resolution of 0 gives scan lines no length: there is no limit, and no division by it.
        {"LineLimitAtResolutionZero",
         111,
         [](PageDocument& d) {
             // The line limit and page length are those of the case above, which blocks the box.
             // The resolution alone makes the difference.
             d.Attribute(kAutoBrightness, u"MaxLen", u"5024")
                 .Text(kSetLength, u"17000")
                 .Text(kSetStream + u"/.//" + paths::CurrentOf(paths::kResolutions), u"0");
         },
         {{"m_chkAutoBrightness", "enabled", kAutoTip}}},
        {"AutomaticBrightnessOfOneValue",
         110,
         [](PageDocument& d) {
             // On is made current before Off is removed, so the one choice left is also the
             // current one. The box shows it checked but cannot be changed.
             d.Current(kAutoBrightnessValue, u"On").Remove(kAutoBrightnessValue + u"[.='Off']");
         },
         {{"m_chkAutoBrightness", "disabled checked", "This option cannot be changed"}}},
        {"NoAutomaticBrightness",
         110,
         [](PageDocument& d) { d.Remove(kAutoBrightness); },
         {{"m_chkAutoBrightness", "shown disabled", kSplitTip}}},
        // The client moved to the colour stream: the black-and-white options are blocked, and the
        // stream says by what.
        {"BlockedByAnotherSetting",
         111,
         [](PageDocument& d) {
             SelectTextStream(d);
             // The set mark moves from the Mono item to the Color item, which also receives the
             // blocking entry. Its name supplies the first sentence of the expected tip and its
             // reason the second. The pixel type list keeps its own tip, since the smooth lines
             // box is what it depends on.
             d.Attribute(kFront + u"/.//Item[@Name='" + paths::kStreamName + u"'][@Type='Color']", u"IsSet",
                         u"true")
                 .RemoveAttribute(kFront + u"/.//Item[@Name='" + paths::kStreamName + u"'][@Type='Mono']",
                                  u"IsSet")
                 .Add(kFront + u"/.//Item[@Type='Color']/" + paths::kStreamRequestOption + u"/List", u"Item",
                      {{u"Name", u"AutoCrop"}, {u"Reason", u"SplitLongDocLimit"}});
         },
         {{"m_chkSmoothLines", "disabled",
           "Deselect \"Crop to original\" to enable this option. Or deselect \"Split long document\" to "
           "enable this "
           "option.<BR>Or launch the TWAIN help file for additional information."},
          {"m_cbxSmoothLinesPixelType", "disabled", kSelectSmooth},
          {"m_sldrASBrightness", "disabled",
           "Deselect \"Crop to original\" to enable this option. Or deselect \"Split long document\" to "
           "enable this "
           "option.<BR>Or launch the TWAIN help file for additional information."}}},
    };
    RunFillCases(
        cases, [](const ModuleProbe& module) { return module.getImgPanelUI(0)->parentWidget(); },
        QStringLiteral("Image_"));
}

TEST(ImagePageFill, AFailedFetchChangesNothing) {
    PanelApplication();
    FakeHAL hal(111);
    // The failure is prepared before the HAL is attached, so that a fetch made on attaching
    // already meets it.
    hal->AnswerWith(KRNHAL_CC_GET_SUPPORTED, KRNHAL_E_LLD_FAILED, -1);
    ModuleProbe module;
    module.setModule_Instance(hal.Dispatch());
    // An empty result means that no expected word is missing. A fill with text brightness
    // available gives the range 1..5, so 0..100 with value 50 shows that the slider was left as
    // the form built it. The empty tool tip below tells the same of automatic brightness.
    EXPECT_EQ(MissingStateWords(module.Find("m_sldrASBrightness"), "enabled value=50 range=0..100"), "");
    EXPECT_EQ(MissingStateWords(module.Find("m_chkSmoothLines"), "enabled unchecked"), "");
    EXPECT_EQ(module.Find("m_chkAutoBrightness")->toolTip(), QString());
}

TEST(ImagePage, BlockingToolTipNamesTheSettingAndTheReason) {
    PanelApplication();
    ModuleProbe module;
    const QString strMore = QStringLiteral("<BR>Or launch the TWAIN help file for additional information.");
    // The rows cover how the two parts combine. A known reason adds a second remedy, an empty or
    // unknown one leaves the remedy for the name alone, and an unknown name gives the general
    // text. Names are case sensitive: autocrop is not AutoCrop. The help file sentence follows in
    // each row, the general text included.
    const struct {
        const char16_t* pszName;
        const char16_t* pszReason;
        const char* pszTip;
    } cases[] = {
        {u"AutoCrop", u"SplitLongDocLimit",
         "Deselect \"Crop to original\" to enable this option. Or deselect \"Split long document\" to enable "
         "this "
         "option."},
        {u"Rotations", u"OutOfLineLimit",
         "Deselect \"Rotate image\" to enable this option. Or decrease the resolution and/or the page length "
         "to "
         "enable this option."},
        {u"StreamModes", u"Resolution",
         "Deselect \"Fill margin holes\" or increase the resolution to enable this option"},
        {u"ImageSourceSettingsMode", u"", "Select \"Sides identical\" to enable this option"},
        {u"AlternateSides", u"Other", "Deselect \"Flip back side\" to enable this option"},
        {u"autocrop", u"", "This option is not available with the current settings"},
        {u"", u"", "This option is not available with the current settings"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(module.KeenixDependenceToTooltip(c.pszName, c.pszReason),
                  QString::fromUtf8(c.pszTip) + strMore)
            << QString::fromStdU16String(c.pszName).toStdString();
    }
}

// Runs a module attached to a fake HAL with document 111, so that a test can operate a control and
// then look at what was sent, what was announced and what the HAL now holds. The application base
// is constructed before the members, and so before the module builds its widgets.
class ImagePageSlots : public ::testing::Test, protected WithPanelApplication {
protected:
    void SetUp() override {
        m_Module.setModule_Instance(m_HAL.Dispatch());
        // Connected after the HAL is attached, so announcements made while attaching are not
        // recorded.
        QObject::connect(&m_Module, &CNHScannerQTModuleBase::moduleSettingsHaveChangedCapability, &m_Module,
                         [this](QObject*, int iCapability) { m_Capabilities.push_back(iCapability); });
        // Drops the calls that attaching made. The tests that expect no write, or exactly one
        // fetch, count from here.
        m_HAL->ClearCalls();
    }

    void TearDown() override {
        // The module is still alive at this point, since members are destroyed only after
        // TearDown. The picture therefore shows the page as the test left it, under the test's own
        // name.
        SaveScreenshot(
            m_Module.getImgPanelUI(0)->parentWidget(),
            QStringLiteral("ImageSlots_") +
                QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    }

    // Returns the XML of the latest write since SetUp, or an empty string if there was none. A
    // control that sends nothing leaves the previous request in place, so a repeated check can
    // pass on old data unless the expected content differs.
    std::u16string Sent() {
        const auto sent = m_HAL->CallsOf(KRNHAL_CC_SET_CURRENT);
        return sent.empty() ? std::u16string() : sent.back().strXMLIn;
    }

    MessageBoxAnswerer m_Answerer;
    // Declared before the module so that it is destroyed after it: the module holds a reference to
    // this HAL until it goes.
    FakeHAL m_HAL{111};
    ModuleProbe m_Module;
    std::vector<int> m_Capabilities;
};

TEST_F(ImagePageSlots, AutomaticBrightnessMarksEveryStreamAndNamesItsCapability) {
    m_Module.FindAs<QCheckBox>("m_chkAutoBrightness")->setChecked(true);
    const std::u16string strSent = Sent();
    const int iStreams = CountAt(strSent, kAutoBrightness);
    // The number is checked on its own because the comparison below would also hold if both counts
    // were zero.
    EXPECT_EQ(iStreams, 6);
    EXPECT_EQ(CountAt(strSent, kAutoBrightnessValue + u"[.='On'][@IsCurrent='true']"), iStreams);
    EXPECT_EQ(CountAt(strSent, kAutoBrightnessValue + u"[.='Off'][@IsCurrent='true']"), 0);
    EXPECT_EQ(m_Capabilities, std::vector<int>{0x8076});
    // This control announces its change through the capability signal alone, whereas the smooth
    // line controls below raise the general one and name no capability.
    EXPECT_EQ(m_Module.m_iChangedSignals, 0);

    // From here the HAL refuses the write. The box still changes, but no second capability may be
    // announced for a setting that was not stored.
    m_HAL->AnswerWith(KRNHAL_CC_SET_CURRENT, KRNHAL_E_BUSY);
    m_Module.FindAs<QCheckBox>("m_chkAutoBrightness")->setChecked(false);
    EXPECT_EQ(m_Capabilities.size(), 1u);
}

TEST_F(ImagePageSlots, SmoothLineControlsWriteTheirSettings) {
    const std::u16string strPixels = kAnySmoothLine + kSmoothLinePixels;
    // The page shows this box disabled for the unedited document. That blocks only the user:
    // setChecked still changes it and emits its signals.
    m_Module.FindAs<QCheckBox>("m_chkSmoothLines")->setChecked(true);
    EXPECT_TRUE(CountAt(Sent(), kAnySmoothLine + u"/" + paths::kIsEnabled +
                                    u"/Enum/Value[.='On'][@IsCurrent='true']") > 0);

    auto* pPixels = m_Module.FindAs<QComboBox>("m_cbxSmoothLinesPixelType");
    // A combo box signals only when its index really changes, so the order 1, 2, 0 makes each step
    // a change and leaves index 0 for last.
    for (const auto& [iIndex, strType] : {std::pair{1, u"White"}, {2, u"Both"}, {0, u"Black"}}) {
        pPixels->setCurrentIndex(iIndex);
        EXPECT_EQ(TextAt(Sent(), strPixels + u"[@IsCurrent='true']"), strType) << iIndex;
        // As many current pixel types as smooth line settings: the new choice is marked in each of
        // them and the former one is no longer current.
        EXPECT_EQ(CountAt(Sent(), strPixels + u"[@IsCurrent='true']"), CountAt(Sent(), kAnySmoothLine))
            << iIndex;
    }
    // Going to 1 first makes the return to 0 a real change, whatever the list showed before. Index
    // 0 must then write the value 1.
    m_Module.FindAs<QComboBox>("m_cbxSmoothLinesPattern")->setCurrentIndex(1);
    m_Module.FindAs<QComboBox>("m_cbxSmoothLinesPattern")->setCurrentIndex(0);
    EXPECT_EQ(CountAt(Sent(), kAnySmoothLine + kSmoothLinePattern + u"[.='1']"),
              CountAt(Sent(), kAnySmoothLine));
    // One signal for the check box, three for the pixel types and two for the patterns.
    EXPECT_EQ(m_Module.m_iChangedSignals, 6);
    EXPECT_TRUE(m_Capabilities.empty());
    // Read from the HAL's own document and not from the request, so this shows that the write was
    // taken over.
    EXPECT_EQ(TextAt(m_HAL->Supported(), kAnySmoothLine + kSmoothLinePattern), u"1");
}

TEST_F(ImagePageSlots, TextBrightnessQueuesItsValueAndShowsThePercentage) {
    auto* pSlider = m_Module.FindAs<QSlider>("m_sldrASBrightness");
    auto* pLabel = m_Module.FindAs<QLabel>("m_lblASBrightnessVal");
    // Signals are held back while the slider is prepared, because a value change would itself
    // queue a write. The former blocking state is put back afterwards.
    const bool bBlocked = pSlider->blockSignals(true);
    pSlider->setRange(1, 5);
    pSlider->setValue(3);
    pSlider->blockSignals(bBlocked);

    emit pSlider->sliderReleased(); // the stored value: nothing to queue
    EXPECT_TRUE(m_Module.m_PendingChanges.isEmpty());
    EXPECT_EQ(pLabel->text(), QStringLiteral("50%"));
    // Position 4 of 1..5 gives (4-1)/(5-1) = 75%. The change is only queued at first; nothing is
    // written until the timer slot runs.
    pSlider->setValue(4);
    EXPECT_EQ(pLabel->text(), QStringLiteral("75%"));
    // An assertion that ends the test, since the lines below index the first entry.
    ASSERT_EQ(m_Module.m_PendingChanges.size(), 1);
    EXPECT_EQ(m_Module.m_PendingChanges[0].strXPath,
              QStringLiteral("/.//AutoSeparationCharBrightness/Range/Value"));
    EXPECT_EQ(m_Module.m_PendingChanges[0].strValue, QStringLiteral("4"));
    // Called directly in place of waiting for the timer. It sends the queued value, which must
    // then stand in every text brightness setting of the HAL's document.
    m_Module.OnSettingsChangedTimer();
    EXPECT_EQ(
        CountAt(m_HAL->Supported(), AnySetting(paths::RangeValueOf(paths::kTextBrightness)) + u"[.='4']"),
        CountAt(m_HAL->Supported(), AnySetting(paths::kTextBrightness)));

    // A range of one position has no percentage to show; the label sits at the bottom.
    pSlider->setRange(2, 2);
    // Narrowing the range pulls the value from 4 down to 2, and that change refreshes the label.
    EXPECT_EQ(pLabel->text(), QStringLiteral("0%"));
}

// No form carries the emphasis combo box, and its values are not those of the documents: the
// slot finds nothing to mark and sends nothing.
TEST_F(ImagePageSlots, ImageEmphasisByNameSendsNothingItCannotMark) {
    // The slot is looked up by its name and argument type at run time, so renaming it would not
    // break the build but would make this call return false.
    ASSERT_TRUE(QMetaObject::invokeMethod(&m_Module, "on_m_cbxScnrImgImageEmphasis_currentIndexChanged",
                                          Q_ARG(int, 2)));
    EXPECT_TRUE(m_HAL->CallsOf(KRNHAL_CC_SET_CURRENT).empty());
    // The single fetch shows that the slot did run and read the document before it gave up.
    EXPECT_EQ(m_HAL->CallsOf(KRNHAL_CC_GET_SUPPORTED).size(), 1u);
}

} // namespace
} // namespace cfgpanel_tests
