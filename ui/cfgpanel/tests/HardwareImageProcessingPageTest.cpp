// The hardware image-processing page: its ten switches filled from HWProps.ini, what each kind of
// user may change, an Apply that writes the switches only for a page that was changed, and the
// page window of a property sheet round the whole form.
#include "platform/user32/window_records.h"
#include "ui/cfgpanel/propsheet/HWPropPageManager.h"
#include "ui/cfgpanel/propsheet/QWinWidget.h"

#include <QCheckBox>

#include "HWPropsPageFixture.h"
#include "WidgetStateText.h"
#include "testing/platform/TestFiles.h"

namespace cfgpanel_tests {
namespace {

using platform::AdministratorKind;

// The page's boxes and their keys, in the order Apply writes them.
const std::vector<std::pair<const char*, std::string>> kSwitches = {
    {"m_chkDriverHWIP_ACD", "HWIP_ACD"},
    {"m_chkDriverHWIP_BDR", "HWIP_BDR"},
    {"m_chkDriverHWIP_CropDeskew", "HWIP_CropDeskew"},
    {"m_chkDriverHWIP_Despeckle", "HWIP_Despeckle"},
    {"m_chkDriverHWIP_IE", "HWIP_IE"},
    {"m_chkDriverHWIP_RB", "HWIP_RB"},
    {"m_chkDriverHWIP_Rotate", "HWIP_Rotate"},
    {"m_chkDriverHWIP_BPD", "HWIP_BPD"},
    {"m_chkDriverHWIP_SB", "HWIP_SB"},
    {"m_chkDriverHWIP_ColorDrop", "HWIP_ColorDropout"},
};

using HWIPPage = HWPropsPageTest;

// The values cover how text becomes a number: 2 and -3 are on, "7abc" reads as 7 and is on, " 0 "
// reads as 0 and is off. An empty HWIP_RB also reads as 0, unlike a key that is absent. HWIP_BPD
// and HWIP_ColorDropout stand only in [Other], so for the page they are absent and their boxes are
// checked.
TEST_F(HWIPPage, EachKeyChecksItsBoxUnlessItHoldsZero) {
    // A missing key reads as on; any number but 0 is on.
    WriteIni("[TWAIN]\r\nHWIP_ACD=0\r\nHWIP_BDR=1\r\nHWIP_CropDeskew=2\r\nHWIP_Despeckle=-3\r\n"
             "HWIP_IE=0\r\nHWIP_RB=\r\nHWIP_Rotate=7abc\r\nHWIP_SB= 0 \r\n"
             "[Other]\r\nHWIP_BPD=0\r\nHWIP_ColorDropout=0\r\n");
    // A working HAL is attached so that the empty call list at the end means something.
    FakeHAL hal;
    HWPropsPageProbe& page = Open(2, &hal);
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"m_chkDriverHWIP_ACD", "unchecked"},      {"m_chkDriverHWIP_BDR", "checked"},
        {"m_chkDriverHWIP_CropDeskew", "checked"}, {"m_chkDriverHWIP_Despeckle", "checked"},
        {"m_chkDriverHWIP_IE", "unchecked"},       {"m_chkDriverHWIP_RB", "unchecked"},
        {"m_chkDriverHWIP_Rotate", "checked"},     {"m_chkDriverHWIP_BPD", "checked"},
        {"m_chkDriverHWIP_SB", "unchecked"},       {"m_chkDriverHWIP_ColorDrop", "checked"},
    };
    for (const auto& [pszBox, pszState] : expected) {
        // MissingStateWords returns the words that do not hold for the widget, so an empty result
        // means the whole state matches.
        EXPECT_EQ(MissingStateWords(page.Find(pszBox), pszState), "") << pszBox << " should be " << pszState;
        EXPECT_EQ(MissingStateWords(page.Find(pszBox), "enabled shown"), "") << pszBox;
    }
    EXPECT_TRUE(hal->Calls().empty()) << "the page never talks to the HAL";
    EXPECT_EQ(s_iChangedCallbacks, 0) << "the fill marks nothing changed";
}

// SetUp has removed the ini file, so each switch falls back to its default. The value 0 in the
// list means no HAL at all; the other two are handed to the fake HAL's constructor.
TEST_F(HWIPPage, WithoutTheFileEveryBoxIsCheckedWithOrWithoutAScanner) {
    for (UINT uDocument : {0u, 110u, 111u}) {
        SCOPED_TRACE(uDocument);
        std::unique_ptr<FakeHAL> pHAL = uDocument != 0 ? std::make_unique<FakeHAL>(uDocument) : nullptr;
        // Each pass replaces the module of the pass before, so no box state carries over.
        HWPropsPageProbe& page = Open(2, pHAL.get());
        for (const auto& entry : kSwitches) {
            EXPECT_EQ(MissingStateWords(page.Find(entry.first), "checked enabled"), "") << entry.first;
        }
    }
}

TEST_F(HWIPPage, UsersWhoMayNotChangeTheSwitchesSeeThemDisabledWithTheReason) {
    const struct {
        AdministratorKind kind;
        const char* pszTip; // null: enabled with the form's tip
    } cases[] = {
        {AdministratorKind::Elevated, nullptr},
        // No final full stop on this page.
        {AdministratorKind::Filtered,
         "This option can only be changed when the scanner properties windows are opened from the Windows "
         "Control Panel"},
        {AdministratorKind::Standard, "You need administrative privileges to change this setting."},
    };
    WriteIni("[TWAIN]\r\nHWIP_IE=0\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::AdministratorKindName(c.kind));
        // Only the kind is given; the callback and version members keep their defaults from
        // PageOptions.
        HWPropsPageProbe& page = Open(2, nullptr, {c.kind});
        for (const auto& entry : kSwitches) {
            QWidget* pBox = page.Find(entry.first);
            EXPECT_EQ(pBox->isEnabled(), c.pszTip == nullptr) << entry.first;
            EXPECT_EQ(pBox->toolTip(),
                      c.pszTip != nullptr
                          ? QString::fromLatin1(c.pszTip)
                          : QStringLiteral("Select to enable this option in hardware image processing"))
                << entry.first;
        }
        // HWIP_IE=0 is the one value in the file, so an unchecked box shows that the file is read
        // for each kind of user, even where the box is disabled.
        EXPECT_EQ(MissingStateWords(page.Find("m_chkDriverHWIP_IE"), "unchecked"), "") << "still filled";
    }
}

TEST_F(HWIPPage, ApplyWritesNothingForAPageOnlyOpened) {
    // The 7 makes a write visible: Apply stores a checked box as 1, so the text could not stay the
    // same if the switches were written.
    const std::string strIni = "[TWAIN]\r\nHWIP_IE=7\r\nMaintenanceWarning=1\r\n";
    WriteIni(strIni);
    HWPropsPageProbe& page = Open(2, nullptr);
    // The result is 1 here too, so it does not tell whether anything was written.
    EXPECT_EQ(page.ApplyHWIPPage(), 1);
    EXPECT_EQ(IniText(), strIni);
}

// Keys already in the file keep their place and the others follow in the order of kSwitches.
// HWIP_IE goes from 7 to 1 because its box is checked, HWIP_SB stays 0, and MaintenanceWarning is
// left alone. The result is 11 lines: two switches updated, eight added and one foreign key.
TEST_F(HWIPPage, OneToggledBoxMakesApplyWriteAllTenEveryTime) {
    WriteIni("[TWAIN]\r\nHWIP_IE=7\r\nHWIP_SB=0\r\nMaintenanceWarning=2\r\n");
    HWPropsPageProbe& page = Open(2, nullptr);
    page.W<QCheckBox>("m_chkDriverHWIP_BDR")->setChecked(false);
    // A box in the third state counts as on.
    page.W<QCheckBox>("m_chkDriverHWIP_RB")->setCheckState(Qt::PartiallyChecked);
    // One callback for each of the two boxes changed above; filling the page in Open added none.
    EXPECT_EQ(s_iChangedCallbacks, 2);
    EXPECT_EQ(page.ApplyHWIPPage(), 1);
    const std::vector<std::string> expected = {
        "HWIP_IE=1",     "HWIP_SB=0",         "MaintenanceWarning=2", "HWIP_ACD=1",
        "HWIP_BDR=0",    "HWIP_CropDeskew=1", "HWIP_Despeckle=1",     "HWIP_RB=1",
        "HWIP_Rotate=1", "HWIP_BPD=1",        "HWIP_ColorDropout=1",
    };
    EXPECT_EQ(IniLines(), expected);

    // The changed flag stays: a later Apply writes again.
    WriteIni("");
    // The file was just emptied and no box was touched since, so all ten lines can only come from
    // this second Apply.
    EXPECT_EQ(page.ApplyHWIPPage(), 1);
    EXPECT_EQ(IniLines().size(), kSwitches.size());
}

// Change tracking depends on the callback: without one, toggling a box leaves m_iChanged at 0, and
// Apply then skips the write while still answering 1. No ini file exists afterwards because SetUp
// removed it and nothing made it again.
TEST_F(HWIPPage, WithoutAChangedCallbackNothingIsEverApplied) {
    HWPropsPageProbe& page = Open(2, nullptr, {AdministratorKind::Elevated, false});
    page.W<QCheckBox>("m_chkDriverHWIP_IE")->setChecked(false);
    EXPECT_EQ(page.m_iChanged, 0);
    EXPECT_EQ(page.ApplyHWIPPage(), 1);
    EXPECT_FALSE(test_files::Exists(IniPath()));
}

// The form has no layout of its own: the page is sized from the form's widgets, and the host's
// page window holds the Qt window and its margins, so no switch is cut off.
TEST_F(HWIPPage, ThePageWindowOfASheetHoldsEverySwitchWhole) {
    HWND hSheet = platform::CreateWindowRecord(nullptr, 0, RECT{0, 0, 2000, 1500}, true, nullptr);
    // The page window starts at only 100 by 30 inside a much larger sheet, so the size checks
    // below can hold only if the manager resizes it to the form.
    HWND hPageWnd = platform::CreateWindowRecord(hSheet, 0, RECT{10, 30, 110, 60}, false, nullptr);
    CHWPropPageManager manager;
    ASSERT_EQ(manager.CreatePage(2, nullptr, hPageWnd, nullptr, u"not a class", u"", nullptr), 1);
    QWinWidget* pWinWidget = nullptr;
    // CreatePage does not hand back its Qt window. It is found among the application's top-level
    // widgets by its native parent, which also rules out windows that belong to other pages.
    for (QWidget* pWidget : QApplication::topLevelWidgets()) {
        auto* pCandidate = qobject_cast<QWinWidget*>(pWidget);
        if (pCandidate != nullptr && pCandidate->parentWindow() == hPageWnd) {
            pWinWidget = pCandidate;
        }
    }
    ASSERT_NE(pWinWidget, nullptr);
    RECT rcPage{};
    ASSERT_TRUE(GetWindowRect(hPageWnd, &rcPage));
    // The page window must exceed the Qt window by 12 in each direction for its margins: a Qt
    // window 300 wide needs a page window of 312.
    EXPECT_EQ(rcPage.right - rcPage.left, pWinWidget->width() + 12);
    EXPECT_EQ(rcPage.bottom - rcPage.top, pWinWidget->height() + 12);
    for (const auto& [pszName, strKey] : kSwitches) {
        auto* pBox = pWinWidget->findChild<QCheckBox*>(QString::fromLatin1(pszName));
        ASSERT_NE(pBox, nullptr) << pszName;
        // A box's own position is relative to its direct parent, so it is mapped into the Qt
        // window before the two rectangles are compared.
        const QRect inPage(pBox->mapTo(pWinWidget, QPoint(0, 0)), pBox->size());
        EXPECT_TRUE(pWinWidget->rect().contains(inPage)) << pszName;
        // Lying inside the window is not enough: sizeHint is the room the box needs for its full
        // label, so a narrower box would fit and still lose text.
        EXPECT_GE(pBox->width(), pBox->sizeHint().width()) << pszName << ": its text is cut";
        EXPECT_GE(pBox->height(), pBox->sizeHint().height()) << pszName;
    }
    // The page goes before the sheet, since its Qt window is parented to a window inside that
    // sheet.
    manager.DestroyPage(2);
    platform::DestroyWindowRecord(hSheet);
}

} // namespace
} // namespace cfgpanel_tests
