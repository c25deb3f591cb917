// The configuration page as the fill leaves it: the information document's texts and counts, the
// power time-out rows, the firmware controls, what each kind of user may change and the Scan
// Minder button.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <cstdio>

#include "ConfigurationPageFixture.h"
#include "support/utilities/Folders.h"
#include "testing/platform/RegistrySeed.h"
#include "testing/stack/StandinRecorder.h"

namespace cfgpanel_tests {
namespace {

using platform::AdministratorKind;

class ConfigFill : public ConfigPageTest {
protected:
    QString Text(const char* pszLabel) { return Module().W<QLabel>(pszLabel)->text(); }
    bool Enabled(const char* pszName) { return Module().W(pszName)->isEnabled(); }
    QString Tip(const char* pszName) { return Module().W(pszName)->toolTip(); }
};

// Each row fills a page from one information document and checks it whole. GetScannerInfo is
// called once more after Attach, so the values must also survive a second fill.
TEST_F(ConfigFill, TheInformationDocumentOnEachDocumentAndVariant) {
    struct Case {
        const char* pszName;
        UINT uDocument;
        std::u16string strInfo;
        const char16_t* pszUnits; // non-null: the supported document carries units and WIA mode on
        const char* pszAdfCount;
        const char* pszReplaced;
        int iOffValue;
    };
    // The large counts need unsigned numbers: read as signed 32-bit values, 4294967295 would
    // appear as -1 and 3000000000 as -1294967296. In the last row the scanner reports 240 minutes
    // and the box stops at 60.
    const Case cases[] = {
        {"110", 110, InfoWith({}), nullptr, "9876", "4200", 45},
        {"111", 111, InfoWith({}), nullptr, "9876", "4200", 45},
        {"111 in centimetres, WIA mode", 111, InfoWith({}), u"TWUN_CENTIMETERS", "9876", "4200", 45},
        // Counts of 2^31 and more stay positive.
        {"counts past 2^31", 110,
         InfoWith({{u"ADFCount", u"4294967295"}, {u"RollerScanCount", u"3000000000"}}), nullptr, "4294967295",
         "3000000000", 45},
        // A power-off time-out beyond the range the settings allow is held at its maximum.
        {"power-off beyond the range", 110, InfoWith({{u"PowerOffTimeout", u"240"}}), nullptr, "9876", "4200",
         60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        FakeHAL hal(c.uDocument);
        hal->SetInfo(c.strInfo);
        // Only the centimetre row replaces the supported document. Its other expectations equal
        // those of the plain 111 row, and the ruler is still expected in inches at the end.
        if (c.pszUnits != nullptr) {
            hal->OutputFor(KRNHAL_CC_GET_SUPPORTED, WithUnitsAndWIA(hal->Supported(), c.pszUnits));
        }
        ConfigPageProbe& module = Attach(hal);
        EXPECT_TRUE(module.GetScannerInfo());
        EXPECT_EQ(Text("m_lblScnrCfgSerNumVal"), QStringLiteral("QL88720001"));
        EXPECT_EQ(Text("m_lblScnrCfgFwVersionVal"), QStringLiteral("1.20"));
        EXPECT_EQ(Text("m_lblScnrCfgDrvVersionVal"), QStringLiteral("1, 0, 0, 1"));
        EXPECT_EQ(Text("m_lblScnrCfgTwainVersionVal"), QStringLiteral("1, 0, 0, 7"));
        EXPECT_EQ(Text("m_lblScnrCfgScannerMemoryVal"), QStringLiteral("64 MB"));
        EXPECT_EQ(Text("m_lblScnrCfgRollerCleanCtVal"), QStringLiteral("120"));
        EXPECT_EQ(Text("m_lblScnrCfgRollerReplaceCtVal"), QString::fromLatin1(c.pszReplaced));
        EXPECT_EQ(Text("m_lblScnrCfgAdfCtVal"), QString::fromLatin1(c.pszAdfCount));
        EXPECT_EQ(module.W<QSpinBox>("m_spnScnrCfgPwrSave")->value(), 15);
        EXPECT_EQ(module.W<QSpinBox>("m_spnScnrCfgPwrOff")->value(), c.iOffValue);
        for (const char* pszName :
             {"m_spnScnrCfgPwrSave", "m_lblScnrCfgPwrSave", "m_btnScnrCfgTimeoutSet",
              "m_btnScnrCfgTimeoutReset", "m_spnScnrCfgPwrOff", "m_btnScnrCfgOffTimeoutSet"}) {
            EXPECT_TRUE(Enabled(pszName)) << pszName;
        }
        EXPECT_EQ(Tip("m_btnScnrCfgOffTimeoutReset"),
                  QStringLiteral("Reset to the default power off timeout"));
        EXPECT_EQ(Tip("m_spnScnrCfgPwrSave"),
                  QStringLiteral(
                      "Input the number of minutes you want the scanner to wait before it goes into sleep "
                      "mode"));
        // The units and the WIA mode are no concern of this page.
        EXPECT_EQ(module.CurrentRulerUnits(), RulerInches);
    }
}

// The two rows are judged separately. The sleep time-out is absent from the information, so its
// four controls are disabled and their tips say why, while the power-off time-out is reported as
// 30 and stays adjustable.
TEST_F(ConfigFill, ATimeOutTheScannerDoesNotReportCannotBeChanged) {
    FakeHAL hal;
    hal->SetInfo(InfoWith({{u"PowerSaveTimeout", nullptr}, {u"PowerOffTimeout", u"30"}}));
    Attach(hal);
    for (const char* pszName : {"m_spnScnrCfgPwrSave", "m_lblScnrCfgPwrSave", "m_btnScnrCfgTimeoutSet",
                                "m_btnScnrCfgTimeoutReset"}) {
        EXPECT_FALSE(Enabled(pszName)) << pszName;
    }
    EXPECT_EQ(Tip("m_spnScnrCfgPwrSave"), QStringLiteral("This value cannot be adjusted"));
    EXPECT_EQ(Tip("m_btnScnrCfgTimeoutSet"), QStringLiteral("This value cannot be set"));
    EXPECT_EQ(Tip("m_btnScnrCfgTimeoutReset"), QStringLiteral("This value cannot be reset"));
    EXPECT_EQ(Module().W<QSpinBox>("m_spnScnrCfgPwrSave")->value(), 15) << "left as it was";
    EXPECT_TRUE(Enabled("m_spnScnrCfgPwrOff"));
    EXPECT_EQ(Module().W<QSpinBox>("m_spnScnrCfgPwrOff")->value(), 30);
}

// The power-off row follows the range the settings give; the sleep row keeps the form's.
TEST_F(ConfigFill, ThePowerOffRangeComesFromTheSupportedSettings) {
    FakeHAL hal;
    // Only the power-off node's attributes are changed, so the sleep row checks that the range
    // does not spill over to the other box.
    hal->OutputFor(KRNHAL_CC_GET_SUPPORTED,
                   WithAttributes(hal->Supported(), TimeoutValue(settings_paths::kOffTimeout),
                                  {{u"Minimum", u"5"}, {u"Maximum", u"45"}, {u"Step", u"5"}}));
    hal->SetInfo(InfoWith({{u"PowerOffTimeout", u"50"}}));
    Attach(hal);
    auto* pOff = Module().W<QSpinBox>("m_spnScnrCfgPwrOff");
    EXPECT_EQ(pOff->minimum(), 5);
    EXPECT_EQ(pOff->maximum(), 45);
    EXPECT_EQ(pOff->singleStep(), 5);
    // The scanner reports 50, which is above the Maximum of 45 just given, and a spin box keeps
    // its value within its range, so 45 is shown.
    EXPECT_EQ(pOff->value(), 45);
    auto* pSleep = Module().W<QSpinBox>("m_spnScnrCfgPwrSave");
    EXPECT_EQ(pSleep->minimum(), 1);
    EXPECT_EQ(pSleep->maximum(), 60);
}

// The scanner's texts show as their characters, whatever markup they look like.
TEST_F(ConfigFill, TheScannersTextsShowAsTheirCharacters) {
    FakeHAL hal;
    // The texts are escaped because they travel in XML, and reading must undo one level of
    // escaping, no more. The last one is escaped twice, so the label must still show an ampersand
    // entity afterwards and not a bare ampersand.
    hal->SetInfo(InfoWith({{u"SerialNumber", u"&lt;b&gt;X&lt;/b&gt;"},
                           {u"FirmwareVersion", u"&lt;img src=\"/etc/passwd\"&gt;"},
                           {u"DriverVersion", u"&lt;i&gt;1&lt;/i&gt;"},
                           {u"TWAINDSVersion", u"a &amp;amp; b"}}));
    Attach(hal);
    const std::pair<const char*, QString> expected[] = {
        {"m_lblScnrCfgSerNumVal", QStringLiteral("<b>X</b>")},
        {"m_lblScnrCfgFwVersionVal", QStringLiteral("<img src=\"/etc/passwd\">")},
        {"m_lblScnrCfgDrvVersionVal", QStringLiteral("<i>1</i>")},
        {"m_lblScnrCfgTwainVersionVal", QStringLiteral("a &amp; b")},
    };
    for (const auto& [pszLabel, text] : expected) {
        auto* pLabel = Module().W<QLabel>(pszLabel);
        EXPECT_EQ(pLabel->text(), text) << pszLabel;
        // text() returns the string as it was set, even for a label that renders it as rich text.
        // The format must therefore be checked too: with QLabel's default of guessing, a text that
        // looks like markup could be drawn as markup.
        EXPECT_EQ(pLabel->textFormat(), Qt::PlainText) << pszLabel;
    }
}

// The power-off box is sized for the scanner's range once it has it: its longest value shows whole,
// and the Set and Reset buttons keep the size of their icons.
TEST_F(ConfigFill, ThePowerOffBoxShowsItsLongestValueWhole) {
    FakeHAL hal;
    hal->OutputFor(KRNHAL_CC_GET_SUPPORTED,
                   WithAttributes(hal->Supported(), TimeoutValue(settings_paths::kOffTimeout),
                                  {{u"Minimum", u"0"}, {u"Maximum", u"240"}, {u"Step", u"1"}}));
    hal->SetInfo(InfoWith({{u"PowerOffTimeout", u"240"}}));
    Attach(hal);
    // Sizes are settled only once the widget is shown and its pending layout events have run; the
    // geometry read below depends on both.
    Module().show();
    QApplication::processEvents();
    auto* pOff = Module().W<QSpinBox>("m_spnScnrCfgPwrOff");
    // The suffix is part of the width, so the whole text is asserted first: a shorter value would
    // make the measurement below too easy to pass.
    ASSERT_EQ(pOff->text(), QStringLiteral("240 minute(s)"));
    const QLineEdit* pEdit = pOff->findChild<QLineEdit*>();
    ASSERT_NE(pEdit, nullptr);
    for (const char* pszButton : {"m_btnScnrCfgTimeoutSet", "m_btnScnrCfgTimeoutReset",
                                  "m_btnScnrCfgOffTimeoutSet", "m_btnScnrCfgOffTimeoutReset"}) {
        const auto* pButton = Module().W<QPushButton>(pszButton);
        // The spin box must not get its width by squeezing or stretching the buttons beside it.
        EXPECT_EQ(pButton->size(), pButton->sizeHint()) << pszButton;
        EXPECT_EQ(pButton->iconSize(), QSize(16, 16)) << pszButton;
    }
    // The rows' box may get no more than the least its layout allows.
    QWidget* pRows = pOff->parentWidget();
    // A widget without a layout has no valid minimum size hint, and the resize below would then
    // say nothing about the tightest case.
    ASSERT_NE(pRows->layout(), nullptr);
    // Shrinks the rows to the tightest size allowed. The layout adjusts when the events are
    // processed, so measuring earlier could still use the old width.
    pRows->resize(pRows->minimumSizeHint());
    QApplication::processEvents();
    // A line edit keeps a margin of two pixels either side of its text.
    const QRect text = pEdit->contentsRect().marginsRemoved(pEdit->textMargins());
    // The 4 is that margin counted on both sides. A text 90 pixels wide, for example, needs a
    // content width of at least 94 to show whole.
    EXPECT_GE(text.width() - 4, pEdit->fontMetrics().horizontalAdvance(pOff->text()))
        << "the box is " << pOff->width() << " wide, its line " << pEdit->width();
}

// Without a HAL, or when the scanner's information cannot be had, the page keeps what it shows.
TEST_F(ConfigFill, WhatCannotBeReadLeavesThePageAsItWas) {
    // Two failures are tried on a filled page, a refused call and a document that is not well
    // formed, and then a page that never had a HAL. GetScannerInfo returns false each time.
    FakeHAL hal;
    ConfigPageProbe& module = Attach(hal);
    // The new serial number is there to be noticed: if the page used the document in spite of the
    // error result, OTHER would replace the old number.
    hal->SetInfo(InfoWith({{u"SerialNumber", u"OTHER"}}));
    hal->AnswerWith(KRNHAL_CC_INFO, E_FAIL);
    EXPECT_FALSE(module.GetScannerInfo());
    EXPECT_EQ(Text("m_lblScnrCfgSerNumVal"), QStringLiteral("QL88720001"));
    // Now the call succeeds and it is the parsing that fails, on an element that is never closed.
    // The count checked next must keep its earlier value as well.
    hal->AnswerWith(KRNHAL_CC_INFO, S_OK);
    hal->OutputFor(KRNHAL_CC_INFO, u"<KRNScanner><unclosed>");
    EXPECT_FALSE(module.GetScannerInfo());
    EXPECT_EQ(Text("m_lblScnrCfgAdfCtVal"), QStringLiteral("9876"));

    ConfigPageProbe unattached(0);
    EXPECT_FALSE(unattached.GetScannerInfo());
    EXPECT_EQ(unattached.W<QLabel>("m_lblScnrCfgSerNumVal")->text(),
              QStringLiteral("XXXXXXXXXXXXXXXXXXXXXXX"));
    EXPECT_TRUE(unattached.W("m_chkFW")->toolTip().isEmpty()) << "nothing was touched";
}

// Three conditions must hold together: the driver carries a firmware version, it differs from the
// scanner's 1.20, and the user is an elevated administrator.
TEST_F(ConfigFill, TheUpdateIsOfferedForOtherFirmwareToAnElevatedAdministrator) {
    struct Case {
        const char16_t* pszDriverFirmware;
        AdministratorKind kind;
        bool bOffered;
    };
    const Case cases[] = {
        {u"1.20", AdministratorKind::Elevated, false}, // the same as the scanner runs
        {u"", AdministratorKind::Elevated, false},     // the driver carries none
        {u"1.30", AdministratorKind::Elevated, true},  {u"1.30", AdministratorKind::Filtered, false},
        {u"1.30", AdministratorKind::Standard, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pszDriverFirmware[0] == 0 ? "none" : "1.30") + " " +
                     platform::AdministratorKindName(c.kind));
        // The kind of user must be pinned before Attach, since the fill decides by it what to
        // enable.
        PinAdministratorKind(c.kind);
        FakeHAL hal;
        hal->SetInfo(InfoWith({{u"DefaultFirmwareVersion", c.pszDriverFirmware}}));
        Attach(hal);
        EXPECT_EQ(Enabled("m_btnUpdateFirmware"), c.bOffered);
        if (c.bOffered) {
            EXPECT_EQ(Tip("m_btnUpdateFirmware"),
                      QStringLiteral("If the scanner's firmware version is out of date, "
                                     "click this button to update the scanner"));
        } else if (c.kind == AdministratorKind::Elevated) {
            // The tip is expected to be empty for the elevated administrator alone; the other
            // kinds get a tip that explains what they lack, which the next test covers.
            EXPECT_TRUE(Tip("m_btnUpdateFirmware").isEmpty());
        }
    }
}

TEST_F(ConfigFill, EachKindOfUserSeesWhatTheyMayChange) {
    const QString strNotElevated = QStringLiteral("This option can only be changed when the scanner "
                                                  "properties windows are opened from the Windows Control "
                                                  "Panel");
    struct Case {
        AdministratorKind kind;
        QString strResetTip;
        QString strWarningTip;
        QString strFirmwareTip; // on m_chkFW, m_lblFW and m_btnUpdateFirmware; null: the notice's own
    };
    // A filtered administrator and a standard user are both refused, but with different advice:
    // the first is told where to open the window from, the second that administrative privileges
    // are needed.
    const Case cases[] = {
        {AdministratorKind::Elevated,
         QStringLiteral("Reset the scan count back to 0 after the rollers have been cleaned"),
         QStringLiteral("Display a notification when it is time to clean or replace the rollers"), QString()},
        {AdministratorKind::Filtered, strNotElevated, strNotElevated, strNotElevated},
        {AdministratorKind::Standard,
         QStringLiteral("You need administrative privileges to reset this counter"),
         QStringLiteral("You need administrative privileges to adjust this value"),
         QStringLiteral("You need administrative privileges to update scanner firmware")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::AdministratorKindName(c.kind));
        PinAdministratorKind(c.kind);
        FakeHAL hal;
        Attach(hal);
        const bool bElevated = c.kind == AdministratorKind::Elevated;
        // The update button is left out of this list because its state also depends on the
        // firmware versions.
        for (const char* pszName : {"m_btnScnrCfgRollerCleanCtReset", "m_btnScnrCfgRollerReplaceCtReset",
                                    "m_btnScnrCfgAdfCtReset", "m_chkScnrCfgWarning", "m_chkFW", "m_lblFW"}) {
            EXPECT_EQ(Enabled(pszName), bElevated) << pszName;
        }
        EXPECT_EQ(Tip("m_btnScnrCfgRollerCleanCtReset"), c.strResetTip);
        EXPECT_EQ(Tip("m_chkScnrCfgWarning"), c.strWarningTip);
        // A null tip marks the row whose notice is checked by its beginning only; isNull tells
        // that row from one that expects an empty tip.
        if (!c.strFirmwareTip.isNull()) {
            for (const char* pszName : {"m_chkFW", "m_lblFW", "m_btnUpdateFirmware"}) {
                EXPECT_EQ(Tip(pszName), c.strFirmwareTip) << pszName;
            }
        } else {
            EXPECT_TRUE(
                Tip("m_chkFW").startsWith(QStringLiteral("Check the scanner\u2019s firmware version")));
            EXPECT_EQ(Tip("m_lblFW"), Tip("m_chkFW"));
        }
    }
}

// The check box shows the user's firmware-notice choice; showing it is no change of the page.
TEST_F(ConfigFill, TheFirmwareNoticeChoiceIsShownWithoutMarkingThePageChanged) {
    const std::u16string strKey = u"Software\\Morvaleen\\FWUpdater\\Tavro Quillmar 8872";
    // A stored 2 leaves the box clear and a 1 checks it. The value is seeded before Attach because
    // the page takes it over while filling.
    for (const auto& [dwValue, bChecked] : {std::pair<DWORD, bool>{2, false}, {1, true}}) {
        testing_support::SeedDword(HKEY_CURRENT_USER, strKey, u"NotAsking", dwValue);
        FakeHAL hal;
        Attach(hal);
        EXPECT_EQ(Module().W<QCheckBox>("m_chkFW")->isChecked(), bChecked) << dwValue;
        // Setting a check box from code can fire the same signals as a click. Calling
        // notifyChanged by hand gives a change noted during the fill the chance to come out, so a
        // count of 0 shows that there was none.
        Module().notifyChanged();
        EXPECT_EQ(s_iChangedCallbacks, 0);
    }
    Module().W<QCheckBox>("m_chkFW")->click();
    EXPECT_EQ(s_iChangedCallbacks, 1) << "a click of the user's is";
}

TEST_F(ConfigFill, TheScanMinderButtonFollowsItsInstallation) {
    std::u16string strFolder;
    ASSERT_TRUE(GetProgramFilesX86Folder(u"ScanMinder", strFolder));
    // Clears away a program left by an earlier run so that the test starts from the uninstalled
    // state. The result is ignored, since a file that is not there serves just as well.
    std::remove(test_files::Host(strFolder + u"ScanMinder.exe").c_str());
    FakeHAL hal;
    Attach(hal);
    EXPECT_FALSE(Enabled("m_btnScnrCfgLaunchScanMinder"));
    EXPECT_EQ(Tip("m_btnScnrCfgLaunchScanMinder"),
              QStringLiteral("Install the Tavro Scan Minder to enable this option"));
    ASSERT_TRUE(standin_recorder::Install(standin_recorder::kScanMinder, strFolder));
    // The fill is what looks for the program, so the open page is filled once more after the
    // install to pick it up.
    Module().GetScannerInfo();
    EXPECT_TRUE(Enabled("m_btnScnrCfgLaunchScanMinder"));
    EXPECT_EQ(Tip("m_btnScnrCfgLaunchScanMinder"),
              QStringLiteral("Open the Tavro Scan Minder to adjust the maintenance reminder thresholds"));
}

} // namespace
} // namespace cfgpanel_tests
