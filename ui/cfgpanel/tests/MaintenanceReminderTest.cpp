// The maintenance reminder, its ticks driven by calling the slot: which reminder a tick shows for
// the counts and thresholds, when it reads the counts afresh, and the one box per process.
#include <QCheckBox>
#include <QPointer>
#include <QTimer>

#include "ConfigurationPageFixture.h"

namespace cfgpanel_tests {
namespace {

constexpr char kReplace[] = "The rollers need to be replaced";
constexpr char kClean[] = "The rollers need to be cleaned";

class Reminder : public ConfigPageTest {
protected:
    // The tests tick by hand: the module's own tick, once a second, would race them on a slow
    // machine.
    ConfigPageProbe& AttachWithoutTick(FakeHAL& hal, int iPageIndex = 0) {
        ConfigPageProbe& module = Attach(hal, iPageIndex);
        if (auto* pTimer = module.findChild<QTimer*>(QStringLiteral("m_tmrMaintenance")); pTimer != nullptr) {
            pTimer->stop();
        }
        return module;
    }
    // The reminders open now, by title.
    static std::vector<std::string> OpenReminders() {
        std::vector<std::string> titles;
        for (QWidget* pWidget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox*>(pWidget) != nullptr && pWidget->isVisible()) {
                titles.push_back(pWidget->windowTitle().toStdString());
            }
        }
        return titles;
    }
    static std::vector<std::string> Titles(const MessageBoxAnswerer& boxes) {
        std::vector<std::string> titles;
        for (const AnsweredBox& box : boxes.Boxes()) {
            titles.push_back(box.strTitle.toStdString());
        }
        return titles;
    }
};

TEST_F(Reminder, ATickShowsTheReminderTheCountsHaveReached) {
    struct Case {
        const char* pszName;
        const char16_t* pszCleanThreshold;
        const char16_t* pszReplaceThreshold;
        const char16_t* pszCleaned;
        const char16_t* pszReplaced;
        const char16_t* pszCleanedLater; // what the scanner counts by the tick
        bool bChecked;
        const char* pszShown;
        std::size_t uReads; // information reads of the tick
    };
    const Case cases[] = {
        {"far from both", u"300", u"200000", u"120", u"4200", u"120", true, nullptr, 0},
        // One page short: the tick reads the counts afresh and finds the threshold reached.
        {"one short", u"300", u"200000", u"299", u"4200", u"300", true, kClean, 1},
        {"one short, still short", u"300", u"200000", u"299", u"4200", u"299", true, nullptr, 1},
        {"both reached", u"300", u"200000", u"400", u"200000", u"400", true, kReplace, 1},
        // The scanner's own documents carry 0 until a threshold is set: no reminder, no reads.
        {"no thresholds", u"0", u"0", u"120", u"4200", u"120", true, nullptr, 0},
        {"thresholds not reported", nullptr, nullptr, u"120", u"4200", u"120", true, nullptr, 0},
        {"reminders switched off", u"300", u"200000", u"400", u"200000", u"400", false, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        ConfigPageProbe::s_bReminderPending = true;
        FakeHAL hal;
        hal->SetInfo(InfoWith({{u"ClearRollerScanWarning", c.pszCleanThreshold},
                               {u"RollerScanWarning", c.pszReplaceThreshold},
                               {u"ClearRollerScanCount", c.pszCleaned},
                               {u"RollerScanCount", c.pszReplaced}}));
        ConfigPageProbe& module = AttachWithoutTick(hal);
        module.W<QCheckBox>("m_chkScnrCfgWarning")->setChecked(c.bChecked);
        hal->SetInfo(InfoWith({{u"ClearRollerScanWarning", c.pszCleanThreshold},
                               {u"RollerScanWarning", c.pszReplaceThreshold},
                               {u"ClearRollerScanCount", c.pszCleanedLater},
                               {u"RollerScanCount", c.pszReplaced}}));
        hal->ClearCalls();
        MessageBoxAnswerer boxes;
        module.slotTimerElapsed();
        QApplication::processEvents();
        EXPECT_EQ(Titles(boxes),
                  c.pszShown == nullptr ? std::vector<std::string>{} : std::vector<std::string>{c.pszShown});
        EXPECT_EQ(Count(hal, KRNHAL_CC_INFO), c.uReads);
        EXPECT_EQ(ConfigPageProbe::s_bReminderPending, c.pszShown == nullptr);
    }
}

TEST_F(Reminder, AReminderIsAModelessBoxAndTheOnlyOneOfTheProcess) {
    FakeHAL hal;
    hal->SetInfo(InfoWith({{u"ClearRollerScanCount", u"300"}}));
    ConfigPageProbe& module = AttachWithoutTick(hal);
    module.slotTimerElapsed();
    QMessageBox* pBox = nullptr;
    for (QWidget* pWidget : QApplication::topLevelWidgets()) {
        if (pWidget->windowTitle() == QLatin1String(kClean)) {
            pBox = qobject_cast<QMessageBox*>(pWidget);
        }
    }
    ASSERT_NE(pBox, nullptr);
    EXPECT_TRUE(pBox->isVisible());
    EXPECT_FALSE(pBox->isModal());
    EXPECT_EQ(pBox->icon(), QMessageBox::Information);
    EXPECT_EQ(pBox->parent(), nullptr);
    EXPECT_TRUE(pBox->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(
        pBox->text().startsWith(QStringLiteral("After you have cleaned the rollers, click the reset button "
                                               "next to the \"Cleaned\" counter")));

    // Another module of the process, and later ticks, show none.
    FakeHAL other;
    other->SetInfo(InfoWith({{u"RollerScanCount", u"300000"}}));
    ConfigPageProbe second(0);
    second.setModule_Instance(other.Dispatch());
    second.slotTimerElapsed();
    module.slotTimerElapsed();
    EXPECT_EQ(OpenReminders(), std::vector<std::string>{kClean});

    // The box goes with the module that showed it.
    QPointer<QMessageBox> pWatched = pBox;
    m_pModule.reset();
    EXPECT_TRUE(pWatched.isNull());
}

// The host turns reminders on by poking the module with its display name; the poke's own tick
// comes before that.
TEST_F(Reminder, PlugInModeRemindsOnlyOnceTheHostPoked) {
    FakeHAL hal;
    hal->SetInfo(InfoWith({{u"RollerScanCount", u"250000"}}));
    ConfigPageProbe& module = AttachWithoutTick(hal, -1);
    MessageBoxAnswerer boxes;
    module.slotTimerElapsed();
    module.pokeScanner(QStringLiteral("Tavro Quillmar 8872"));
    QApplication::processEvents();
    EXPECT_TRUE(boxes.Boxes().empty());
    module.slotTimerElapsed();
    QApplication::processEvents();
    EXPECT_EQ(Titles(boxes), std::vector<std::string>{kReplace});
}

} // namespace
} // namespace cfgpanel_tests
