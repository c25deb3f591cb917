// The configuration page's actions against a fake HAL: counter resets, Sleep and Wake, the power
// time-outs' Set and Reset, and the maintenance-reminder switch, with what each reports.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "ConfigurationPageFixture.h"

namespace cfgpanel_tests {
namespace {

using testing_support::FakeHALCall;
using testing_support::FakeKRNHAL;

constexpr char kBusy[] = "The scanner is in use by another application";
constexpr char kNoConnection[] = "No connection with device";
const std::u16string kSleepValue = TimeoutValue(settings_paths::kSleepTimeout);
const std::u16string kOffValue = TimeoutValue(settings_paths::kOffTimeout);

class ConfigActions : public ConfigPageTest {
protected:
    // The texts of the boxes shown, main or informative, in order.
    static std::vector<std::string> Shown(const MessageBoxAnswerer& boxes) {
        // The informative text counts only where the main text is empty, so a box with both adds
        // one entry, its main text. Without a box the result is an empty vector, which equals
        // Box(nullptr).
        std::vector<std::string> texts;
        for (const AnsweredBox& box : boxes.Boxes()) {
            texts.push_back((box.strText.isEmpty() ? box.strInformativeText : box.strText).toStdString());
        }
        return texts;
    }
    // Gives a table's expected text the same shape as Shown, so one comparison checks the number
    // of boxes as well as the wording: null asks for no box at all, a text for exactly one.
    static std::vector<std::string> Box(const char* pszText) {
        return pszText == nullptr ? std::vector<std::string>{} : std::vector<std::string>{pszText};
    }
};

// A click locks the scanner, sends the reset, unlocks and then reads the information again. A
// refused lock ends it there, and a failed unlock keeps the old count on the page even though the
// reset was sent.
TEST_F(ConfigActions, ACounterResetRunsUnderTheLockAndShowsTheNewCounts) {
    struct Case {
        const char* pszName;
        HRESULT hrLock;
        HRESULT hrReset;
        HRESULT hrUnlock;
        const char* pszBox;
        bool bRefreshed;
    };
    const Case cases[] = {
        {"reset", S_OK, S_OK, S_OK, nullptr, true},
        // The reset's own result is not shown: the counts tell.
        {"refused reset", S_OK, KRNHAL_E_LLD_FAILED, S_OK, nullptr, true},
        {"failed unlock", S_OK, S_OK, E_FAIL, kNoConnection, false},
        {"busy", KRNHAL_E_BUSY, S_OK, S_OK, kBusy, false},
        {"no connection", KRNHAL_E_LLD_FAILED, S_OK, S_OK, kNoConnection, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        FakeHAL hal;
        ConfigPageProbe& module = Attach(hal);
        // Attaching already talks to the HAL to fill the page, so the log is emptied here and the
        // counts below cover the click alone.
        hal->ClearCalls();
        // The answers are set after Attach so that the failures meet the click and not the fill,
        // which has to succeed for the label to start at 120.
        hal->AnswerWith(FakeKRNHAL::kLockCall, c.hrLock);
        hal->AnswerWith(KRNHAL_CC_RESET_SCANNER_COUNTER, c.hrReset);
        hal->AnswerWith(FakeKRNHAL::kUnlockCall, c.hrUnlock);
        // The scanner now reports 0 while the label still holds 120. Only a fresh read of the
        // information can bring the 0 to the page, so the label tells whether that read took
        // place.
        hal->SetInfo(InfoWith({{u"ClearRollerScanCount", u"0"}}));
        MessageBoxAnswerer boxes;
        module.W<QPushButton>("m_btnScnrCfgRollerCleanCtReset")->click();
        EXPECT_EQ(Shown(boxes), Box(c.pszBox));
        EXPECT_EQ(module.W<QLabel>("m_lblScnrCfgRollerCleanCtVal")->text(),
                  c.bRefreshed ? QStringLiteral("0") : QStringLiteral("120"));
        // One signal is expected in each row, also where the lock was refused: it reports that the
        // action ended, not that it worked.
        EXPECT_EQ(module.m_iChangedSignals, 1);
        const std::vector<FakeHALCall> resets = hal->CallsOf(KRNHAL_CC_RESET_SCANNER_COUNTER);
        // Nothing may be sent without the lock, so there is no entry to index below. The single
        // call logged is the refused lock, and no unlock may follow a lock that was never taken.
        if (c.hrLock != S_OK) {
            EXPECT_TRUE(resets.empty());
            EXPECT_EQ(hal->Calls().size(), 1u) << "the lock alone: no unlock";
            continue;
        }
        ASSERT_EQ(resets.size(), 1u);
        EXPECT_EQ(resets[0].strXMLIn, u"/KRNScanner/ClearRollerScanCount");
        EXPECT_EQ(resets[0].vtIn, VT_UI4);
        EXPECT_EQ(resets[0].ulValueIn, 0u);
    }
}

TEST_F(ConfigActions, EachResetButtonNamesItsCounter) {
    FakeHAL hal;
    ConfigPageProbe& module = Attach(hal);
    hal->ClearCalls();
    // A direct call runs the slot whatever the button's state, while click() on a disabled button
    // does nothing. The order of the two resets matters, as the entries below are matched by
    // position.
    module.on_m_btnScnrCfgAdfCtReset_clicked();
    module.W<QPushButton>("m_btnScnrCfgRollerReplaceCtReset")->click();
    const std::vector<FakeHALCall> resets = hal->CallsOf(KRNHAL_CC_RESET_SCANNER_COUNTER);
    ASSERT_EQ(resets.size(), 2u);
    EXPECT_EQ(resets[0].strXMLIn, u"/KRNScanner/ADFSimplexCount");
    EXPECT_EQ(resets[1].strXMLIn, u"/KRNScanner/RollerScanCount");
}

// The reporting is the reverse of a counter reset's: here a failed control call brings up a box
// and a failed unlock is silent.
TEST_F(ConfigActions, SleepAndWakeSwitchTheLampUnderTheLock) {
    struct Case {
        const char* pszButton;
        ULONG ulValue;
        HRESULT hrLock;
        HRESULT hrControl;
        HRESULT hrUnlock;
        const char* pszBox;
    };
    const Case cases[] = {
        {"m_btnScnrCfgSleep", 0, S_OK, S_OK, S_OK, nullptr},
        {"m_btnScnrCfgWake", 1, S_OK, S_OK, S_OK, nullptr},
        {"m_btnScnrCfgSleep", 0, S_OK, E_FAIL, S_OK, kNoConnection},
        {"m_btnScnrCfgWake", 1, S_OK, KRNHAL_E_LLD_FAILED, S_OK, kNoConnection},
        // The unlock's result is not shown.
        {"m_btnScnrCfgWake", 1, S_OK, S_OK, E_FAIL, nullptr},
        {"m_btnScnrCfgSleep", 0, KRNHAL_E_BUSY, S_OK, S_OK, kBusy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pszButton) + " " + std::to_string(c.hrControl) + " " +
                     std::to_string(c.hrLock));
        FakeHAL hal;
        ConfigPageProbe& module = Attach(hal);
        hal->ClearCalls();
        hal->AnswerWith(FakeKRNHAL::kLockCall, c.hrLock);
        hal->AnswerWith(KRNHAL_CC_CONTROL, c.hrControl);
        hal->AnswerWith(FakeKRNHAL::kUnlockCall, c.hrUnlock);
        MessageBoxAnswerer boxes;
        module.W<QPushButton>(c.pszButton)->click();
        EXPECT_EQ(Shown(boxes), Box(c.pszBox));
        EXPECT_EQ(module.m_iChangedSignals, 1);
        const std::vector<FakeHALCall> controls = hal->CallsOf(KRNHAL_CC_CONTROL);
        // A control that fails still counts as sent, so the expected number hangs on the lock
        // alone: the Sleep row with E_FAIL expects a box and one call, the busy row a box and no
        // call.
        ASSERT_EQ(controls.size(), c.hrLock == S_OK ? 1u : 0u);
        if (!controls.empty()) {
            EXPECT_EQ(controls[0].strXMLIn, u"//Item[@ID=\"Lamp1\"]");
            EXPECT_EQ(controls[0].vtIn, VT_UI4);
            EXPECT_EQ(controls[0].ulValueIn, c.ulValue);
        }
    }
}

TEST_F(ConfigActions, WithoutAHALEveryActionSaysSoAndSendsNothing) {
    ConfigPageProbe module(0);
    MessageBoxAnswerer boxes;
    for (const char* pszButton :
         {"m_btnScnrCfgRollerCleanCtReset", "m_btnScnrCfgSleep", "m_btnScnrCfgTimeoutSet",
          "m_btnScnrCfgOffTimeoutSet", "m_btnScnrCfgTimeoutReset", "m_btnScnrCfgOffTimeoutReset"}) {
        // Qt ignores click() on a disabled button, so each one is enabled first; otherwise a page
        // that was never filled might show no box.
        module.W<QPushButton>(pszButton)->setEnabled(true);
        module.W<QPushButton>(pszButton)->click();
    }
    EXPECT_EQ(Shown(boxes), std::vector<std::string>(6, kNoConnection));
    // The time-out buttons do nothing else; the counter reset and Sleep still report.
    EXPECT_EQ(module.m_iChangedSignals, 2);
    EXPECT_TRUE(module.W("m_btnScnrCfgTimeoutSet")->isEnabled());
}

TEST_F(ConfigActions, ATimeOutIsSetInTheCurrentSettings) {
    struct Row {
        const char* pszName;
        const char* pszSpin;
        const char* pszSet;
        const char16_t* pszPath;
    };
    const Row rows[] = {{"sleep", "m_spnScnrCfgPwrSave", "m_btnScnrCfgTimeoutSet", kSleepValue.c_str()},
                        {"power off", "m_spnScnrCfgPwrOff", "m_btnScnrCfgOffTimeoutSet", kOffValue.c_str()}};
    // Pairs both rows with both documents, which makes four runs. Each pair holds its own copy of
    // the row, and the path pointers in it stay valid because the strings behind them live for the
    // whole program.
    for (const auto& [uDocument, row] : {std::pair{110u, rows[0]}, std::pair{110u, rows[1]},
                                         std::pair{111u, rows[0]}, std::pair{111u, rows[1]}}) {
        SCOPED_TRACE(std::string(row.pszName) + " " + std::to_string(uDocument));
        FakeHAL hal(uDocument);
        ConfigPageProbe& module = Attach(hal);
        hal->ClearCalls();
        module.W<QSpinBox>(row.pszSpin)->setValue(30);
        MessageBoxAnswerer boxes;
        module.W<QPushButton>(row.pszSet)->click();
        EXPECT_TRUE(boxes.Boxes().empty());
        ASSERT_EQ(Count(hal, KRNHAL_CC_SET_CURRENT), 1u);
        // The value is looked up twice: in the document the page sent, and in the settings the
        // fake holds afterwards.
        EXPECT_EQ(TextAt(hal->CallsOf(KRNHAL_CC_SET_CURRENT)[0].strXMLIn, row.pszPath), u"30");
        EXPECT_EQ(TextAt(hal->Current(), row.pszPath), u"30");
        EXPECT_EQ(Count(hal, KRNHAL_CC_INFO), 1u) << "the page shows the scanner's values again";
        EXPECT_EQ(Count(hal, KRNHAL_CC_GET_SUPPORTED), 1u)
            << "the fill's; the time-out needs only the current";
        EXPECT_EQ(module.m_iChangedSignals, 1);
        EXPECT_TRUE(module.W(row.pszSet)->isEnabled());
    }
}

// A failure may come when the current settings are fetched, when they are sent back, or in
// between, when the time-out cannot be found in them. Each way ends in one critical box, one
// signal and an enabled Set button.
TEST_F(ConfigActions, AFailedSetSaysWhyEachRowItsOwnWay) {
    struct Case {
        const char* pszName;
        bool bSleep;
        LONG lFailingCode;
        HRESULT hrFailure;
        bool bWithoutTheNode;
        const char* pszText;
        // Which of the box's two texts must carry the message. Shown would hide the difference, as
        // it falls back from one to the other, so this test reads the box itself.
        bool bInformative;
        // How many times the settings were sent: 0 if the fetch or the search stopped the action,
        // 1 if the send itself was refused, since a refused call is logged as well.
        std::size_t uSent;
    };
    const Case cases[] = {
        // A busy scanner is told in the sleep box's informative text, in the power-off box's main text.
        {"sleep, busy", true, KRNHAL_CC_GET_CURRENT, KRNHAL_E_BUSY, false, kBusy, true, 0},
        {"power off, busy", false, KRNHAL_CC_GET_CURRENT, KRNHAL_E_BUSY, false, kBusy, false, 0},
        {"busy when sent", false, KRNHAL_CC_SET_CURRENT, KRNHAL_E_BUSY, false, kBusy, false, 1},
        {"fetch error", true, KRNHAL_CC_GET_CURRENT, E_FAIL, false, kNoConnection, false, 0},
        {"refused", true, KRNHAL_CC_SET_CURRENT, KRNHAL_E_LLD_FAILED, false, kNoConnection, false, 1},
        // Settings without the time-out send nothing, and that is a failure too.
        {"no such node", true, 0, S_OK, true, kNoConnection, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        FakeHAL hal;
        ConfigPageProbe& module = Attach(hal);
        hal->ClearCalls();
        if (c.lFailingCode != 0) {
            hal->AnswerWith(c.lFailingCode, c.hrFailure);
        }
        if (c.bWithoutTheNode) {
            hal->OutputFor(KRNHAL_CC_GET_CURRENT, u"<Scanner><WIA/></Scanner>");
        }
        MessageBoxAnswerer boxes;
        module.W<QPushButton>(c.bSleep ? "m_btnScnrCfgTimeoutSet" : "m_btnScnrCfgOffTimeoutSet")->click();
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        const AnsweredBox& box = boxes.Boxes()[0];
        EXPECT_EQ(box.strTitle, QStringLiteral("Error Occurred"));
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_EQ((c.bInformative ? box.strInformativeText : box.strText).toStdString(), c.pszText);
        EXPECT_EQ(Count(hal, KRNHAL_CC_SET_CURRENT), c.uSent);
        EXPECT_EQ(Count(hal, KRNHAL_CC_INFO), 0u);
        EXPECT_EQ(module.m_iChangedSignals, 1) << "reported in every case";
        EXPECT_TRUE(module.W(c.bSleep ? "m_btnScnrCfgTimeoutSet" : "m_btnScnrCfgOffTimeoutSet")->isEnabled());
    }
}

TEST_F(ConfigActions, ResetSetsTheDefaultOfTheCurrentSettings) {
    FakeHAL hal;
    ConfigPageProbe& module = Attach(hal);
    hal->ClearCalls();
    // The default is taken from the settings as they stand at the click, 20 here. The spin box is
    // put at 10, so a Reset that sent the box's own number would fail.
    hal->OutputFor(KRNHAL_CC_GET_CURRENT, WithAttributes(hal->Current(), kOffValue, {{u"Default", u"20"}}));
    module.W<QSpinBox>("m_spnScnrCfgPwrOff")->setValue(10);
    MessageBoxAnswerer boxes;
    module.W<QPushButton>("m_btnScnrCfgOffTimeoutReset")->click();
    EXPECT_TRUE(boxes.Boxes().empty());
    ASSERT_EQ(Count(hal, KRNHAL_CC_SET_CURRENT), 1u);
    EXPECT_EQ(TextAt(hal->CallsOf(KRNHAL_CC_SET_CURRENT)[0].strXMLIn, kOffValue), u"20");
    EXPECT_EQ(TextAt(hal->Current(), kOffValue), u"20");
    EXPECT_EQ(module.m_iChangedSignals, 2) << "the Set it ran reports too";
    EXPECT_TRUE(module.W("m_btnScnrCfgOffTimeoutReset")->isEnabled());
}

TEST_F(ConfigActions, ResetWithoutADefaultSaysSoAndLeavesTheValue) {
    // There are two ways to have no default: the settings cannot be fetched, or they lack the
    // attribute. Both must stop before Set is run, which is why one signal is expected here and
    // two after a successful Reset.
    for (const bool bFetchFails : {false, true}) {
        SCOPED_TRACE(bFetchFails ? "fetch fails" : "no Default");
        FakeHAL hal;
        ConfigPageProbe& module = Attach(hal);
        hal->ClearCalls();
        if (bFetchFails) {
            hal->AnswerWith(KRNHAL_CC_GET_CURRENT, KRNHAL_E_LLD_FAILED);
        } else {
            hal->OutputFor(KRNHAL_CC_GET_CURRENT, WithoutAttribute(hal->Current(), kSleepValue, u"Default"));
        }
        auto* pSleep = module.W<QSpinBox>("m_spnScnrCfgPwrSave");
        pSleep->setValue(33);
        MessageBoxAnswerer boxes;
        module.W<QPushButton>("m_btnScnrCfgTimeoutReset")->click();
        EXPECT_EQ(Shown(boxes), Box(kNoConnection));
        EXPECT_EQ(pSleep->value(), 33);
        EXPECT_EQ(Count(hal, KRNHAL_CC_SET_CURRENT), 0u);
        EXPECT_EQ(module.m_iChangedSignals, 1);
    }
}

// Plug-in mode stores the switch at once; a property page only marks itself changed.
TEST_F(ConfigActions, TheReminderSwitchIsStoredAtOnceOnlyInPlugInMode) {
    FakeHAL hal;
    ConfigPageProbe& plugIn = Attach(hal, -1);
    auto* pWarning = plugIn.W<QCheckBox>("m_chkScnrCfgWarning");
    // The clicks toggle, so the stored values 0 and then 1 hold only if the box starts out
    // checked.
    ASSERT_TRUE(pWarning->isChecked());
    pWarning->click();
    EXPECT_EQ(plugIn.GetHWPropInt(u"MaintenanceWarning", 7, u"TWAIN"), 0);
    EXPECT_EQ(plugIn.m_iChangedSignals, 1);
    pWarning->click();
    EXPECT_EQ(plugIn.GetHWPropInt(u"MaintenanceWarning", 7, u"TWAIN"), 1);

    ConfigPageProbe& page = Attach(hal, 0);
    // This click clears the box while the stored value stays at the 1 left by the plug-in page.
    // The change is reported through the callback, and the signal that plug-in mode uses stays
    // silent.
    page.W<QCheckBox>("m_chkScnrCfgWarning")->click();
    EXPECT_EQ(page.GetHWPropInt(u"MaintenanceWarning", 7, u"TWAIN"), 1) << "written on Apply";
    EXPECT_EQ(s_iChangedCallbacks, 1);
    EXPECT_EQ(page.m_iChangedSignals, 0);
}

} // namespace
} // namespace cfgpanel_tests
