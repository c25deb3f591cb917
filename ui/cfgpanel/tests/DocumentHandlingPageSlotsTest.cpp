// What the document-handling page's controls write: the marks and texts of the document each
// one sends, the signals, the refresh after some, and the sliders' queue.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSlider>

#include <vector>

#include "PageDocument.h"
#include "PanelTestSupport.h"
#include "Screenshot.h"
#include "WidgetStateText.h"

namespace cfgpanel_tests {
namespace {

using testing_support::FakeHALCall;

// Whether the document marks the path's value current.
bool IsCurrent(const std::u16string& strDocument, const std::u16string& strValueXPath) {
    // The count must be exactly 1, so a missing value, an unmarked one and several marked ones all
    // give false. An EXPECT_FALSE therefore also passes when the path matches nothing, which is
    // why the tests usually pair it with an EXPECT_TRUE on a sibling value.
    return CountAt(strDocument, strValueXPath + u"[@IsCurrent='true']") == 1;
}

std::u16string SensorValue(const std::u16string& strType, const std::u16string& strChild,
                           const std::u16string& strValue) {
    // The value is put between single quotes, so it must not contain one. For u"Action" and
    // u"ExcludeStop" the path ends in /Action/Enum/Value[.='ExcludeStop'].
    return SensorPath(strType) + u"/" + strChild + u"/Enum/Value[.='" + strValue + u"']";
}

// Each test works a control on a page already filled from the fake HAL, then looks at the document
// sent, the signals and the calls that followed. The fake takes over what it is sent, so
// Supported() shows the result. The application comes from a base class because bases are
// constructed before members, and m_Module needs it for its widgets.
class DocumentHandlingPageSlots : public ::testing::Test, protected WithPanelApplication {
protected:
    explicit DocumentHandlingPageSlots(UINT uDocument = 111) : m_HAL(uDocument) {}

    void SetUp() override {
        m_Module.setModule_Instance(m_HAL.Dispatch());
        // The signal's arguments are kept in order, without the sender, so that a test can check
        // both the number of notifications and their contents.
        QObject::connect(
            &m_Module, &CNHScannerQTModuleBase::moduleSetCapability, &m_Module,
            [this](QObject*, int iCapability, unsigned long ulValue, QString strXPath, QString strText) {
                m_Capabilities.push_back({iCapability, ulValue, strXPath, strText});
            });
        // Attaching fills the page and so makes calls of its own. They are dropped here, so that
        // Sent and Refreshed only see what the test causes.
        m_HAL->ClearCalls();
    }

    // The members are still alive here; they are destroyed only after TearDown, so the page can be
    // drawn as the test left it.
    void TearDown() override {
        SaveScreenshot(
            m_Module.getDocPanelUI(0)->parentWidget(),
            QStringLiteral("DocumentHandlingSlots_") +
                QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    }

    // The document of the last KRNHAL_CC_SET_CURRENT.
    std::u16string Sent() {
        const std::vector<FakeHALCall> sent = m_HAL->CallsOf(KRNHAL_CC_SET_CURRENT);
        // With nothing sent the result is an empty string instead of a failure. Only the last send
        // is seen, so a test that needs an earlier one must copy it first.
        return sent.empty() ? std::u16string() : sent.back().strXMLIn;
    }
    // Whether the page was filled again after the send.
    bool Refreshed() {
        const std::vector<FakeHALCall>& calls = m_HAL->Calls();
        // The last call must be the read, and a send must be somewhere in the log. A send followed
        // by a read gives true; a send alone, or a read alone, gives false. Since the log is not
        // cleared in between, a test with several controls calls ClearCalls to judge each by
        // itself.
        return !calls.empty() && calls.back().lCode == KRNHAL_CC_GET_SUPPORTED &&
               !m_HAL->CallsOf(KRNHAL_CC_SET_CURRENT).empty();
    }

    struct Capability {
        int iCapability;
        unsigned long ulValue;
        QString strXPath;
        QString strText;
    };

    // The order of these members matters. The answerer comes first and so is there for any message
    // box while the others are made or destroyed, and the HAL is declared before the module so
    // that it outlives the module using it.
    MessageBoxAnswerer m_Answerer;
    FakeHAL m_HAL;
    ModuleProbe m_Module;
    std::vector<Capability> m_Capabilities;
};

TEST_F(DocumentHandlingPageSlots, DetectDoubleFeedsWritesTheStateAndRefreshesThePage) {
    // A check box emits toggled only when its state changes, so this relies on the starting
    // document having detection off.
    m_Module.FindAs<QCheckBox>("m_chkScnrDocDfd")->setChecked(true);
    const std::u16string strSent = Sent();
    EXPECT_TRUE(IsCurrent(strSent, SensorValue(settings_paths::kDoubleFeed, u"IsEnabled", u"On")));
    // Marking On is not enough: the mark on Off must be gone, or the item would have two current
    // values.
    EXPECT_FALSE(IsCurrent(strSent, SensorValue(settings_paths::kDoubleFeed, u"IsEnabled", u"Off")));
    EXPECT_EQ(m_Module.m_iChangedSignals, 1);
    EXPECT_TRUE(Refreshed());
    // The refresh shows what the scanner now holds: the sensitivity became adjustable.
    EXPECT_TRUE(m_Module.Find("m_sldrScnrDocDfdSens")->isEnabled());
    EXPECT_TRUE(IsCurrent(m_HAL->Supported(), SensorValue(settings_paths::kDoubleFeed, u"IsEnabled", u"On")));
}

TEST_F(DocumentHandlingPageSlots, AFailedSendEmitsNothingAndKeepsTheUsersChoice) {
    auto* pDfd = m_Module.FindAs<QCheckBox>("m_chkScnrDocDfd");
    // This first change succeeds and leaves the box on, so that the later setChecked(false) is a
    // real change that triggers a send. The calls and the signal count are then cleared, and only
    // the failing send is measured.
    pDfd->setChecked(true);
    m_HAL->ClearCalls();
    m_Module.m_iChangedSignals = 0;
    m_HAL->AnswerWith(KRNHAL_CC_SET_CURRENT, KRNHAL_E_LLD_FAILED);
    pDfd->setChecked(false);
    // The box is not set back although the send failed, so page and scanner may differ from here
    // on.
    EXPECT_FALSE(pDfd->isChecked());
    EXPECT_EQ(m_Module.m_iChangedSignals, 0);
    EXPECT_FALSE(Refreshed());
    // The failed send is the last call: no read follows that would overwrite the user's choice.
    EXPECT_EQ(m_HAL->Calls().back().lCode, KRNHAL_CC_SET_CURRENT);
}

TEST_F(DocumentHandlingPageSlots, CheckBoxesWriteTheirStates) {
    const struct {
        const char* pszWidget;
        std::u16string strOn;
        std::u16string strOff;
        bool bRefresh;
    } cases[] = {
        {"m_chkScnrDocDetectDogEar", SensorValue(settings_paths::kFoldedCorner, u"IsEnabled", u"On"),
         SensorValue(settings_paths::kFoldedCorner, u"IsEnabled", u"Off"), true},
        {"m_chkScnrDocFeedSpeedControl", AnyChoices(settings_paths::kExitSpeedControl) + u"[.='On']",
         AnyChoices(settings_paths::kExitSpeedControl) + u"[.='Off']", true},
    };
    for (const auto& c : cases) {
        auto* pCheck = m_Module.FindAs<QCheckBox>(c.pszWidget);
        // The state is flipped rather than set, so the case works whichever way the document
        // starts; the expectations then follow the state read back.
        pCheck->setChecked(!pCheck->isChecked());
        const bool bOn = pCheck->isChecked();
        EXPECT_EQ(IsCurrent(Sent(), c.strOn), bOn) << c.pszWidget;
        EXPECT_EQ(IsCurrent(Sent(), c.strOff), !bOn) << c.pszWidget;
        EXPECT_EQ(Refreshed(), c.bRefresh) << c.pszWidget;
        m_HAL->ClearCalls();
    }
    // One signal for each of the two cases.
    EXPECT_EQ(m_Module.m_iChangedSignals, 2);
}

TEST_F(DocumentHandlingPageSlots, SplitLongDocumentTellsTheHostItsCapability) {
    m_Module.FindAs<QCheckBox>("m_chkScnrDocSplitLongImage")->setChecked(true);
    EXPECT_TRUE(IsCurrent(Sent(), AnyChoices(settings_paths::kLongDocumentMode) + u"[.='On']"));
    EXPECT_FALSE(IsCurrent(Sent(), AnyChoices(settings_paths::kLongDocumentMode) + u"[.='Off']"));
    // This control reports through moduleSetCapability, with the item's path and the value 1 for
    // on. The general change signal and the refresh both stay away, as checked below.
    ASSERT_EQ(m_Capabilities.size(), 1u);
    EXPECT_EQ(m_Capabilities[0].iCapability, 0x8087);
    EXPECT_EQ(m_Capabilities[0].ulValue, 1u);
    EXPECT_EQ(m_Capabilities[0].strXPath,
              QStringLiteral("/Scanner/DocumentSources/List/Item[@ID=\"ADF\"][@Type=\"ADF\"]/LongDocumentMode"
                             "[not(@DependsOnValue)]"));
    EXPECT_EQ(m_Capabilities[0].strText, QString());
    EXPECT_EQ(m_Module.m_iChangedSignals, 0);
    EXPECT_FALSE(Refreshed());
    // The entry without an argument turns it off.
    ASSERT_TRUE(QMetaObject::invokeMethod(&m_Module, "on_m_chkScnrDocSplitLongImage_toggled"));
    ASSERT_EQ(m_Capabilities.size(), 2u);
    // The value 0 goes with the Off mark, so the host and the document are told the same thing.
    EXPECT_EQ(m_Capabilities[1].ulValue, 0u);
    EXPECT_TRUE(IsCurrent(Sent(), AnyChoices(settings_paths::kLongDocumentMode) + u"[.='Off']"));
}

TEST_F(DocumentHandlingPageSlots, SensorActionCombosWriteStateAndAction) {
    auto* pSeparation = m_Module.FindAs<QComboBox>("m_cbxScnrDocSeparationSheetAction");
    const std::u16string strType = settings_paths::kSeparationSheet;
    // In the order of the combo box entries after "None", so entry i + 1 stands for actions[i].
    const std::u16string actions[] = {u"IncludeContinue", u"ExcludeContinue", u"IncludeStop", u"ExcludeStop"};

    // Index 4 is the fourth action, actions[3]. The loop below checks all four, which shows that
    // the chosen one is marked and the other three are not.
    pSeparation->setCurrentIndex(4); // "Stop and exclude"
    std::u16string strSent = Sent();
    EXPECT_TRUE(IsCurrent(strSent, SensorValue(strType, u"IsEnabled", u"On")));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(IsCurrent(strSent, SensorValue(strType, u"Action", actions[i])), i == 3) << i;
    }
    EXPECT_FALSE(Refreshed());

    pSeparation->setCurrentIndex(0); // "None": the action stays as it was
    strSent = Sent();
    EXPECT_TRUE(IsCurrent(strSent, SensorValue(strType, u"IsEnabled", u"Off")));
    EXPECT_FALSE(IsCurrent(strSent, SensorValue(strType, u"IsEnabled", u"On")));
    // The action chosen before is still marked while the sensor is off, so choosing "None" does
    // not lose it.
    EXPECT_TRUE(IsCurrent(strSent, SensorValue(strType, u"Action", u"ExcludeStop")));

    m_Module.FindAs<QComboBox>("m_cbxScnrDocControlSheetAction")->setCurrentIndex(2);
    EXPECT_TRUE(IsCurrent(Sent(), SensorValue(settings_paths::kControlSheet, u"Action", u"ExcludeContinue")));
    EXPECT_FALSE(
        IsCurrent(Sent(), SensorValue(settings_paths::kControlSheet, u"Action", u"IncludeContinue")));
    EXPECT_FALSE(Refreshed());

    // Cleared so that Refreshed judges the patch-code combo alone. Unlike the two combos above,
    // this one has the page filled again.
    m_HAL->ClearCalls();
    m_Module.FindAs<QComboBox>("m_cbxScnrDocPatchCodesAction")->setCurrentIndex(1);
    EXPECT_TRUE(IsCurrent(Sent(), SensorValue(settings_paths::kPatchCode, u"IsEnabled", u"On")));
    EXPECT_TRUE(IsCurrent(Sent(), SensorValue(settings_paths::kPatchCode, u"Action", u"IncludeContinue")));
    EXPECT_TRUE(Refreshed());
    // Four index changes, one signal each: separation sheet twice, control sheet and patch codes
    // once.
    EXPECT_EQ(m_Module.m_iChangedSignals, 4);
}

TEST_F(DocumentHandlingPageSlots, ChoiceCombosWriteTheirValues) {
    const struct {
        const char* pszWidget;
        int iIndex;
        std::u16string strChosen;
        std::u16string strOther;
    } cases[] = {
        {"m_cbxScnrDocSpeed", 1, AnyChoices(settings_paths::kPaperHandling) + u"[.='Fragile']",
         AnyChoices(settings_paths::kPaperHandling) + u"[.='Normal']"},
        {"m_cbxScnrDocSearchDirectionVertHoriz", 0,
         SensorValue(settings_paths::kPatchCode, u"PatchDirection", u"Horizontal"),
         SensorValue(settings_paths::kPatchCode, u"PatchDirection", u"Vertical")},
        {"m_cbxScnrDocSearchDirectionFwdBack", 1,
         SensorValue(settings_paths::kPatchCode, u"PatchSearch", u"Reverse"),
         SensorValue(settings_paths::kPatchCode, u"PatchSearch", u"Forward")},
    };
    for (const auto& c : cases) {
        // The signal comes only when the index changes, so each index in the table must differ
        // from the one the starting document selects.
        m_Module.FindAs<QComboBox>(c.pszWidget)->setCurrentIndex(c.iIndex);
        EXPECT_TRUE(IsCurrent(Sent(), c.strChosen)) << c.pszWidget;
        EXPECT_FALSE(IsCurrent(Sent(), c.strOther)) << c.pszWidget;
        EXPECT_FALSE(Refreshed()) << c.pszWidget;
        // Also checked in what the fake now holds, which shows that the document was accepted and
        // not only sent.
        EXPECT_TRUE(IsCurrent(m_HAL->Supported(), c.strChosen)) << c.pszWidget;
        // Without this, the next case could pass on the document sent by the one before.
        m_HAL->ClearCalls();
    }
}

TEST_F(DocumentHandlingPageSlots, LengthsAreWrittenInMils) {
    auto* pSplit = m_Module.FindAs<QDoubleSpinBox>("m_spnScnrDocSplitDocLen");
    pSplit->setValue(195.0);
    // setValue does not emit editingFinished, and that is the signal the page writes on, so it is
    // emitted by hand. The value is multiplied by 1000: 195.0 becomes 195000.
    emit pSplit->editingFinished();
    EXPECT_EQ(TextAt(Sent(), AnySetting(settings_paths::RangeValueOf(settings_paths::kLongDocumentLength))),
              u"195000");
    auto* pDogEar = m_Module.FindAs<QDoubleSpinBox>("m_spnScnrDocDetectDogEarLen");
    // The range is widened because setValue would otherwise clamp 1.25 to the limits the document
    // gave; 1.25 is then sent as 1250.
    pDogEar->setRange(0, 10);
    pDogEar->setValue(1.25);
    emit pDogEar->editingFinished();
    EXPECT_EQ(TextAt(Sent(), settings_paths::SensorSetting(settings_paths::kFoldedCorner,
                                                           settings_paths::kDogEarLengthValue)),
              u"1250");
    EXPECT_EQ(m_Module.m_iChangedSignals, 2);
    EXPECT_FALSE(Refreshed());
}

TEST_F(DocumentHandlingPageSlots, SlidersQueueTheirValueForTheSettingsTimer) {
    auto* pThreshold = m_Module.FindAs<QSlider>("m_sldrScnrDocPatchCodesThreshold");
    auto* pSensitivity = m_Module.FindAs<QSlider>("m_sldrScnrDocDfdSens");

    // Released at the stored value: the threshold skips it, the double-feed slider does not.
    emit pThreshold->sliderReleased();
    // An unchanged threshold is not worth a send, so the queue stays empty.
    EXPECT_TRUE(m_Module.m_PendingChanges.isEmpty());
    emit pSensitivity->sliderReleased();
    ASSERT_EQ(m_Module.m_PendingChanges.size(), 1);
    EXPECT_EQ(m_Module.m_PendingChanges[0].strValue, QStringLiteral("0"));
    EXPECT_TRUE(m_Module.m_SettingsTimer.isActive());
    // The changes wait 500 ms, so that several of them can go out in one document.
    EXPECT_EQ(m_Module.m_SettingsTimer.interval(), 500);
    // Emptied by hand, so that the sizes and indexes below count only what follows.
    m_Module.m_PendingChanges.clear();

    // A keyboard step writes at once (through the queue) and shows the value.
    pThreshold->setValue(100);
    EXPECT_EQ(m_Module.FindAs<QLabel>("m_lblScnrDocPatchCodesThresholdVal")->text(), QStringLiteral("100"));
    // Past the range's limits the nearer one is queued.
    pSensitivity->setRange(-5, 5);
    // The widened slider allows 5, but the setting's own upper limit is 1, so "1" is queued, as
    // checked below.
    pSensitivity->setValue(5);
    ASSERT_EQ(m_Module.m_PendingChanges.size(), 2);
    EXPECT_EQ(m_Module.m_PendingChanges[0].strXPath,
              QString::fromStdU16String(settings_paths::SensorSetting(
                  settings_paths::kPatchCode, settings_paths::kPatchCodeThresholdValue)));
    EXPECT_EQ(m_Module.m_PendingChanges[0].strValue, QStringLiteral("100"));
    EXPECT_EQ(m_Module.m_PendingChanges[1].strValue, QStringLiteral("1"));

    // While the slider is held down nothing is queued; the release writes.
    pThreshold->setSliderDown(true);
    pThreshold->setValue(90);
    // Still the two entries from before: the value 90 moved the slider but was not queued.
    EXPECT_EQ(m_Module.m_PendingChanges.size(), 2);
    // Letting go makes Qt emit sliderReleased, and that queues the third entry, 90.
    pThreshold->setSliderDown(false);
    EXPECT_EQ(m_Module.m_PendingChanges.size(), 3);

    // The timer's slot sends them together.
    m_Module.OnSettingsChangedTimer();
    // Three queued entries make a single send. They are applied in order, so the threshold's later
    // 90 replaces its earlier 100. The slot is called directly to avoid waiting for the timer.
    ASSERT_EQ(m_HAL->CallsOf(KRNHAL_CC_SET_CURRENT).size(), 1u);
    EXPECT_EQ(
        TextAt(m_HAL->Supported(), settings_paths::SensorSetting(settings_paths::kPatchCode,
                                                                 settings_paths::kPatchCodeThresholdValue)),
        u"90");
    EXPECT_EQ(TextAt(m_HAL->Supported(), settings_paths::SensorSetting(settings_paths::kDoubleFeed,
                                                                       settings_paths::kSensitivityValue)),
              u"1");
}

TEST_F(DocumentHandlingPageSlots, WhiteFromPaperIsReachedByNameOnly) {
    // The slot is looked up by its name at run time, so renaming it would still compile;
    // invokeMethod then returns false and the assertion catches it.
    ASSERT_TRUE(QMetaObject::invokeMethod(&m_Module, "on_m_chkWhiteFromPaper_toggled", Q_ARG(bool, true)));
    const std::u16string strOn = kSetMonoStream + u"/" + settings_paths::kImageQuality + u"/" +
                                 settings_paths::kWhiteFromPaper + settings_paths::EnumValue(u"On");
    EXPECT_TRUE(IsCurrent(Sent(), strOn));
    // Without an argument the slot turns the setting off, as the one for splitting long documents
    // does.
    ASSERT_TRUE(QMetaObject::invokeMethod(&m_Module, "on_m_chkWhiteFromPaper_toggled"));
    EXPECT_FALSE(IsCurrent(Sent(), strOn));
    EXPECT_EQ(m_Module.m_iChangedSignals, 2);
}

TEST_F(DocumentHandlingPageSlots, WithoutAHALNothingIsWritten) {
    // SetUp has already filled the page, so the controls keep their entries and ranges and still
    // emit their signals; only the HAL behind them is gone.
    m_Module.setModule_Instance(nullptr);
    m_Module.FindAs<QCheckBox>("m_chkScnrDocDfd")->setChecked(true);
    m_Module.FindAs<QComboBox>("m_cbxScnrDocSpeed")->setCurrentIndex(1);
    emit m_Module.FindAs<QSlider>("m_sldrScnrDocDfdSens")->sliderReleased();
    // The log was cleared in SetUp, so this covers reads as well as sends, from the detaching
    // onwards.
    EXPECT_TRUE(m_HAL->Calls().empty());
    EXPECT_EQ(m_Module.m_iChangedSignals, 0);
    EXPECT_TRUE(m_Module.m_PendingChanges.isEmpty());
    // The missing HAL is passed over silently: no message box tells the user about it.
    EXPECT_TRUE(m_Answerer.Boxes().empty());
}

} // namespace
} // namespace cfgpanel_tests
