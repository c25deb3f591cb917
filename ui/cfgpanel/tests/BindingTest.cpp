// The binding toolkit: filling controls from the supported-settings document, and writing them
// back as whole documents.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>

#include "PanelTestSupport.h"
#include "interfaces/SettingsDocumentPaths.h"
#include "support/xmlstore/MSXML6StoreSTL.h"

namespace cfgpanel_tests {
namespace {

namespace paths = settings_paths;

// The items the bindings take: a range's or an enumeration's element, without its Range or Enum.
const std::u16string kDogEar = paths::SensorItem(paths::kFoldedCorner);
const std::u16string kDogEarLength = paths::SensorSetting(paths::kFoldedCorner, u"DogEarLength");
const std::u16string kSeparation = paths::SensorItem(paths::kSeparationSheet);
const std::u16string kPaperHandling = paths::Anywhere(paths::kPaperHandling);
const std::u16string kExitSpeed = paths::Anywhere(paths::kExitSpeedControl);

// The four texts differ from one another, so a tooltip read back from a control tells which
// outcome the binding chose for it.
const CNHScannerQTModuleBase::BindTips kTips{QStringLiteral("enabled"), QStringLiteral("unsupported"),
                                             QStringLiteral("single"), QStringLiteral("missing")};

// Each test gets its own HAL, module and store. The store is a snapshot: a bind reads what was
// last loaded into it, while the module's writers change the document the HAL holds.
class Binding : public ::testing::Test {
protected:
    Binding() : m_HAL(111) {
        m_Module.setModule_Instance(m_HAL.Dispatch());
        // Drops whatever attaching the module made the HAL record, so that a test counts its own
        // calls alone.
        m_HAL->ClearCalls();
    }

    // The document as the HAL holds it, with one edit.
    void LoadEdited(const std::u16string& strXPath, const std::u16string& strAttribute,
                    const std::u16string& strValue) {
        // The edit touches just the store's copy; the HAL's document stays as it was. A failed
        // ASSERT leaves this helper, not the test that called it.
        ASSERT_TRUE(m_Store.LoadXML(m_HAL->Supported().c_str()));
        ASSERT_TRUE(m_Store.GoRoot());
        ASSERT_TRUE(m_Store.SelectNode(strXPath.c_str()));
        ASSERT_TRUE(m_Store.SetAttribute(strAttribute.c_str(), strValue.c_str()));
        // The edit left the store on the selected node; the binds start from the root again.
        m_Store.GoRoot();
    }

    void LoadSupported() { ASSERT_EQ(m_Module.FetchSupported(m_Store), S_OK); }

    // Declared first, so it is built before the members below and destroyed after them: widgets
    // cannot exist without an application. The HAL likewise outlives the module that was handed
    // its interface.
    WithPanelApplication m_Application;
    FakeHAL m_HAL;
    ModuleProbe m_Module;
    MSXML6StoreSTL m_Store;
};

TEST_F(Binding, BindRangeSetsRangeValueAndTips) {
    LoadSupported();
    QSpinBox spin;
    QLabel companion;
    // An old tip makes the clearing visible: on an enabled setting the control takes the tip and
    // its companion loses its own.
    companion.setToolTip(QStringLiteral("old"));
    m_Module.BindRange(&m_Store, kDogEarLength, &spin, {&companion}, true, kTips, true);
    EXPECT_EQ(spin.minimum(), 100);
    EXPECT_EQ(spin.maximum(), 2500);
    EXPECT_EQ(spin.value(), 400);
    EXPECT_TRUE(spin.isEnabled());
    EXPECT_EQ(spin.toolTip(), QStringLiteral("enabled"));
    EXPECT_TRUE(companion.toolTip().isEmpty());

    QSlider slider;
    m_Module.BindRange(&m_Store, paths::SensorSetting(paths::kDoubleFeed, u"Sensitivities"), &slider, {},
                       true, kTips, true);
    // Three positions, -1 to 1. Qt's default page step of 10 would jump across the whole range, so
    // the bind has to set the step too.
    EXPECT_EQ(slider.minimum(), -1);
    EXPECT_EQ(slider.maximum(), 1);
    EXPECT_EQ(slider.pageStep(), 1);

    // Not supported, missing, and a range of one value.
    m_Module.BindRange(&m_Store, kDogEarLength, &spin, {&companion}, false, kTips, true);
    // The path still exists here; the false argument alone disables both widgets and puts the
    // unsupported tip on the companion.
    EXPECT_FALSE(spin.isEnabled());
    EXPECT_FALSE(companion.isEnabled());
    EXPECT_EQ(companion.toolTip(), QStringLiteral("unsupported"));
    m_Module.BindRange(&m_Store, u"/.//NoSuchItem", &spin, {&companion}, true, kTips, true);
    EXPECT_EQ(spin.toolTip(), QStringLiteral("missing"));
    // The minimum is 100, so a maximum of 100 leaves one value to choose; the item is supported
    // and present, yet the control is disabled.
    LoadEdited(std::u16string(kDogEarLength) + u"/Range/Value", u"Maximum", u"100");
    m_Module.BindRange(&m_Store, kDogEarLength, &spin, {&companion}, true, kTips, true);
    EXPECT_FALSE(spin.isEnabled());
    EXPECT_EQ(companion.toolTip(), QStringLiteral("single"));

    // A control of another kind is left alone.
    QLineEdit edit;
    edit.setToolTip(QStringLiteral("mine"));
    m_Module.BindRange(&m_Store, kDogEarLength, &edit, {}, true, kTips, true);
    EXPECT_EQ(edit.toolTip(), QStringLiteral("mine"));
}

TEST_F(Binding, BindRangeLeavesAControlTheUserIsTypingIn) {
    LoadSupported();
    QWidget window;
    auto* pSpin = new QSpinBox(&window);
    // Both numbers differ from the document's 400 and 2500, so a bind that went through would show
    // in either check.
    pSpin->setRange(0, 9999);
    pSpin->setValue(1234);
    window.show();
    QApplication::setActiveWindow(&window);
    pSpin->setFocus();
    QApplication::processEvents();
    // The bind spares the control because it has the focus. Without this check a window that
    // failed to become active would look like a binding error.
    ASSERT_TRUE(pSpin->hasFocus());
    m_Module.BindRange(&m_Store, kDogEarLength, pSpin, {}, true, kTips, true);
    EXPECT_EQ(pSpin->value(), 1234);
    EXPECT_EQ(pSpin->maximum(), 9999);
}

TEST_F(Binding, BindEnumAndItsFormsShowTheCurrentChoice) {
    LoadSupported();
    QComboBox combo;
    // The combo's second text is deliberately not the document's value: the choice is matched
    // against the list passed to BindEnum, and its position there becomes the combo's index.
    combo.addItems({QStringLiteral("Normal"), QStringLiteral("Delicate")});
    m_Module.BindEnum(&m_Store, kPaperHandling, {QStringLiteral("Normal"), QStringLiteral("Fragile")}, &combo,
                      {}, true, kTips);
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_TRUE(combo.isEnabled());
    // The folded-corner action has one choice only.
    m_Module.BindEnum(&m_Store, std::u16string(kDogEar) + u"/Action",
                      {QStringLiteral("StopAndContinue"), QStringLiteral("Other")}, &combo, {}, true, kTips);
    EXPECT_FALSE(combo.isEnabled());
    EXPECT_EQ(combo.toolTip(), QStringLiteral("single"));

    QCheckBox check;
    m_Module.BindEnumToCheck(&m_Store, kExitSpeed, &CNHScannerQTModuleBase::IsTrueText, &check, {}, true,
                             kTips);
    EXPECT_FALSE(check.isChecked());
    EXPECT_TRUE(check.isEnabled());

    // Sensor state and action: off shows "None"; on shows its action.
    const QStringList actions = {QStringLiteral("Off"), QStringLiteral("IncludeContinue"),
                                 QStringLiteral("ExcludeContinue"), QStringLiteral("IncludeStop"),
                                 QStringLiteral("ExcludeStop")};
    QComboBox separation;
    separation.addItems(actions);
    // Position 0 of the list stands for the sensor being off; the later positions are matched with
    // the Action value.
    m_Module.BindEnableAction(&m_Store, kSeparation, actions, &separation, {}, true, kTips);
    EXPECT_EQ(separation.currentIndex(), 0);
    EXPECT_TRUE(separation.isEnabled());
    ASSERT_EQ(m_Module.SetEnumMarks(std::u16string(kSeparation) + u"/IsEnabled",
                                    {{u"On", true}, {u"Off", false}}, false),
              S_OK);
    // The write went to the HAL, so the store must be fetched again before the bind can see it.
    // Only IsEnabled was changed; the action was already IncludeContinue, hence index 1.
    LoadSupported();
    m_Module.BindEnableAction(&m_Store, kSeparation, actions, &separation, {}, true, kTips);
    EXPECT_EQ(separation.currentIndex(), 1) << "IncludeContinue";
}

TEST(BindingText, IsTrueTextKnowsThreeWordsInAnyCase) {
    PanelApplication();
    ModuleProbe module;
    for (const char16_t* pszTrue : {u"ON", u"Yes", u"TRUE", u"on"}) {
        EXPECT_TRUE(module.IsTrueText(pszTrue));
    }
    for (const char16_t* pszFalse : {u"1", u"enabled", u"", u"Off"}) {
        EXPECT_FALSE(module.IsTrueText(pszFalse));
    }
}

TEST_F(Binding, ApplyRangeControlWritesTheClampedValueAtOnceOrQueued) {
    QSpinBox spin;
    // The spin box's range is wider than the document's, so it passes 2519 on unchanged and the
    // limit of 2500 has to come from the write.
    spin.setRange(0, 99999);
    spin.setValue(2519);
    const std::u16string strValue = std::u16string(kDogEarLength) + u"/Range/Value";
    EXPECT_EQ(m_Module.ApplyRangeControl(kDogEarLength, &spin, -1, true), S_OK);
    EXPECT_EQ(TextAt(m_HAL->Supported(), strValue), u"2500");
    EXPECT_EQ(m_Module.m_iChangedSignals, 1);

    spin.setValue(600);
    // With 500 in place of -1 the value is queued and the timer started. The answer is then 1, a
    // success code that differs from S_OK.
    EXPECT_EQ(m_Module.ApplyRangeControl(kDogEarLength, &spin, 500, true), static_cast<HRESULT>(true));
    ASSERT_EQ(m_Module.m_PendingChanges.size(), 1);
    EXPECT_EQ(m_Module.m_PendingChanges[0].strValue, QStringLiteral("600"));
    EXPECT_TRUE(m_Module.m_PendingChanges[0].strAttribute.isEmpty());
    EXPECT_TRUE(m_Module.m_SettingsTimer.isActive());

    QLineEdit edit;
    // A control without a range value is an error, but a null control counts as nothing to do.
    EXPECT_EQ(m_Module.ApplyRangeControl(kDogEarLength, &edit, -1, true), E_FAIL);
    EXPECT_EQ(m_Module.ApplyRangeControl(kDogEarLength, nullptr, -1, true), S_OK);
}

TEST_F(Binding, EnumMarksAreSentOnlyWhenEveryMarkLands) {
    EXPECT_EQ(m_Module.SetEnumMarks(kPaperHandling, {{u"Normal", false}, {u"Fragile", true}}, true), S_OK);
    EXPECT_EQ(TextAt(m_HAL->Supported(), kPaperHandling + settings_paths::kCurrentValue), u"Fragile");
    const size_t uSent = m_HAL->CallsOf(KRNHAL_CC_SET_CURRENT).size();

    // Normal exists and Nonsense does not, so one mark could land. The call fails as a whole, and
    // the unchanged count shows that no half-edited document was sent.
    EXPECT_EQ(m_Module.SetEnumMarks(kPaperHandling, {{u"Normal", true}, {u"Nonsense", false}}, true), E_FAIL);
    EXPECT_EQ(m_HAL->CallsOf(KRNHAL_CC_SET_CURRENT).size(), uSent);

    // One call switches the first item to On and sets the marks of the second.
    EXPECT_EQ(m_Module.SetOnOffMarks(kExitSpeed, true, kPaperHandling,
                                     {{u"Normal", true}, {u"Fragile", false}}, false),
              S_OK);
    const std::u16string strSupported = m_HAL->Supported();
    EXPECT_EQ(TextAt(strSupported, kExitSpeed + settings_paths::kCurrentValue), u"On");
    EXPECT_EQ(TextAt(strSupported, kPaperHandling + settings_paths::kCurrentValue), u"Normal");
    // One notice from three calls: the first write gave it, the refused one gave none.
    EXPECT_EQ(m_Module.m_iChangedSignals, 1) << "the second write asked for no notice";

    EXPECT_EQ(m_Module.SetOnOffMarks(kPaperHandling, true, kExitSpeed, {}, true), E_FAIL)
        << "no On and Off values";
}

TEST_F(Binding, ItemTextAndAttributeWritersAndUnits) {
    const std::u16string strValue = std::u16string(kDogEarLength) + u"/Range/Value";
    EXPECT_EQ(m_Module.SetItemText(strValue, u"800", true), S_OK);
    EXPECT_EQ(TextAt(m_HAL->Supported(), strValue), u"800");
    EXPECT_EQ(m_Module.SetItemText(u"/.//NoSuchItem", u"1", true), E_FAIL);
    // The predicate picks the value element by its text, and the attribute is set on that element.
    EXPECT_EQ(
        m_Module.SetItemAttribute(kPaperHandling + u"/Enum/Value[.='Fragile']", u"IsCurrent", u"true", true),
        S_OK);
    // Two writes succeeded; the one to a missing item gave no notice although it asked for one.
    EXPECT_EQ(m_Module.m_iChangedSignals, 2);

    // The driver's documents carry no UiUnits item: the unit stays.
    m_Module.UpdateUnits();
    EXPECT_EQ(m_Module.CurrentRulerUnits(), RulerInches);
}

} // namespace
} // namespace cfgpanel_tests
