// The driver-options page: which TWAIN options the scanner allows, the switches and preset loaded
// from HWProps.ini, the preset list of the profile folder, the WIA 1.0 confirmation, and an
// Apply that writes the page's twelve keys, and nothing else, only for a page that was changed.
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>

#include <filesystem>
#include <functional>

#include "HWPropsPageFixture.h"
#include "PageDocument.h"
#include "WidgetStateText.h"
#include "testing/platform/TestFiles.h"

namespace cfgpanel_tests {
namespace {

using platform::AdministratorKind;

using DriversPage = HWPropsPageTest;

// Checks the driver-options page, which keeps its choices in HWProps.ini and takes from the
// scanner only whether auto transfer can be offered. Each test prepares the ini file, the profile
// folder or a FakeHAL, and then opens the page, since all three are read while it opens. Changes
// to the widgets raise a shared callback counter, and ApplyDriversPage carries them to the file.
// Message boxes are answered and recorded by a MessageBoxAnswerer that has to exist before the
// page can ask anything.
constexpr char kAutoXferTip[] = "Scanning and transfer starts when the scanner detects media.";

QStringList ComboTexts(const QComboBox* pCombo) {
    QStringList texts;
    for (int i = 0; i < pCombo->count(); ++i) {
        texts << pCombo->itemText(i);
    }
    return texts;
}

// A document that refuses auto transfer with the values given, the first of them current.
std::function<void(PageDocument&)> AutoTransferDisabled(std::vector<std::u16string> values) {
    // The list is captured by value, because the returned function is stored in a table of cases
    // and runs long after the argument is gone.
    return [values](PageDocument& document) {
        document.Add(u"/Scanner", u"AutoTransferDisabled", {})
            .Add(u"/Scanner/AutoTransferDisabled", u"Enum", {});
        for (std::size_t i = 0; i < values.size(); ++i) {
            document.Add(u"/Scanner/AutoTransferDisabled/Enum", u"Value",
                         {{u"IsCurrent", i == 0 ? u"true" : u"false"}});
            // The new Value is the only one without text at this point, as earlier rounds have
            // filled theirs, so the path finds exactly the node just added.
            document.Text(u"/Scanner/AutoTransferDisabled/Enum/Value[not(text())]", values[i]);
        }
    };
}

TEST_F(DriversPage, AutoTransferIsOfferedOnlyWhenTheScannerAllowsIt) {
    // The two refusal rows show that the list of values decides and not the current one: Off is
    // current in both, but only the list that also contains On hides the box. A missing sensor or
    // a refusal hides it, while a missing or busy scanner and a lack of rights only disable it.
    const struct {
        const char* pszName;
        UINT uDocument; // 0: no scanner
        std::function<void(PageDocument&)> edit;
        AdministratorKind kind;
        HRESULT hrSupported;
        const char* pszState;
        const char* pszTip = kAutoXferTip;
    } cases[] = {
        {"Standard", 110, nullptr, AdministratorKind::Elevated, S_OK, "shown enabled"},
        {"SRGB", 111, nullptr, AdministratorKind::Elevated, S_OK, "shown enabled"},
        {"NoMediaSensor", 110, [](PageDocument& d) { d.Remove(u"/.//Item[@Name='Sensor'][@Type='Media']"); },
         AdministratorKind::Elevated, S_OK, "hidden"},
        {"RefusedOn", 111, AutoTransferDisabled({u"Off", u"On"}), AdministratorKind::Elevated, S_OK,
         "hidden"},
        {"RefusedOffOnly", 110, AutoTransferDisabled({u"Off"}), AdministratorKind::Elevated, S_OK,
         "shown enabled"},
        {"NoScanner", 0, nullptr, AdministratorKind::Elevated, S_OK, "shown disabled"},
        {"ScannerBusy", 110, nullptr, AdministratorKind::Elevated, KRNHAL_E_BUSY, "shown disabled"},
        {"StandardUser", 110, nullptr, AdministratorKind::Standard, S_OK, "shown disabled",
         "You need administrative privileges to change this setting."},
        {"FilteredAdministrator", 111, nullptr, AdministratorKind::Filtered, S_OK, "shown disabled",
         "This option can only be changed when the scanner properties windows are opened from the Windows "
         "Control "
         "Panel."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        std::unique_ptr<FakeHAL> pHAL;
        // The pointer stays null for the row without a scanner, and the page is then opened with
        // no HAL at all.
        if (c.uDocument != 0) {
            pHAL = std::make_unique<FakeHAL>(c.uDocument);
            PageDocument document((*pHAL)->Supported());
            if (c.edit) {
                c.edit(document);
            }
            (*pHAL)->OutputFor(KRNHAL_CC_GET_SUPPORTED, document.Xml());
            // The error is set after the document, so the busy scanner fails the fetch although a
            // valid document is at hand.
            if (c.hrSupported != S_OK) {
                (*pHAL)->AnswerWith(KRNHAL_CC_GET_SUPPORTED, c.hrSupported);
            }
        }
        HWPropsPageProbe& page = Open(1, pHAL.get(), {c.kind});
        EXPECT_EQ(MissingStateWords(page.Find("m_chkDriversTWAINAutoXfer"), c.pszState), "");
        EXPECT_EQ(page.Find("m_chkDriversTWAINAutoXfer")->toolTip(), QString::fromLatin1(c.pszTip));
        if (pHAL != nullptr) {
            // Opening the page costs one fetch and writes nothing to the scanner.
            EXPECT_EQ((*pHAL)->CallsOf(KRNHAL_CC_GET_SUPPORTED).size(), 1u);
            EXPECT_TRUE((*pHAL)->CallsOf(KRNHAL_CC_SET_CURRENT).empty());
        }
        SaveScreenshot(&page,
                       QStringLiteral("DriversPage_AutoTransfer_%1").arg(QString::fromLatin1(c.pszName)));
    }
}

TEST_F(DriversPage, SwitchesLoadFromTheFileAndAnOpenedPageChangesNothing) {
    // The missing preset and the unrelated keys stay as they are when the page is applied
    // unchanged, for users who may change the options and for those who may not.
    const std::string strIni =
        "[TWAIN]\r\nEMULATE_WIA_1_0=1\r\nDEFAULT_WIA_UI=0\r\nTWAIN_AutoXfer=1\r\nTWAIN_AutoClose=2\r\n"
        "TWAIN_ForceUILess=0\r\nTWAIN_ProfileOverrides=1\r\nTWAIN_FailOpenNotPresent=1\r\n"
        "TWAIN_Seq_Unsupport=1\r\nDriversSettingsLock=1\r\nDriversProfile=Gone\r\nHWIP_IE=0\r\n"
        "[Other]\r\nTWAIN_RememberCompression=1\r\n";
    // The values are chosen to catch shortcuts. AutoClose is 2 and still gives a checked box,
    // EndUserCompression is absent and reads as unchecked, and RememberCompression is 1 only in
    // the other section, which must not count. The preset Gone has no file, so the list falls back
    // to index 1.
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"m_chkDriversWIA1", "checked shown"},
        {"m_chkDriversDefaultWIAUI", "unchecked"},
        {"m_chkDriversTWAINAutoXfer", "checked shown"},
        {"m_chkDriversTWAINAutoClose", "checked"},
        {"m_chkDriversTWAINForceUILess", "unchecked"},
        {"m_chkDriversTWAINProfileOverrides", "checked"},
        {"m_chkDriversTWAINEndUserCompression", "unchecked"},
        {"m_chkDriversTWAINRememberCompression", "unchecked"},
        {"m_chkDriversTWAINFailOpenNotPresent", "checked hidden"},
        {"m_chkDriversTWAINUnsupportedErr", "checked"},
        {"m_chkDriversLock", "checked"},
        {"m_cbxDriversProfile", "index=1"},
    };
    for (AdministratorKind kind : {AdministratorKind::Elevated, AdministratorKind::Standard}) {
        SCOPED_TRACE(platform::AdministratorKindName(kind));
        // The file is written afresh for each kind of user, so the second pass does not depend on
        // what the first Apply left.
        WriteIni(strIni);
        MessageBoxAnswerer answerer;
        FakeHAL hal;
        HWPropsPageProbe& page = Open(1, &hal, {kind});
        for (const auto& [pszWidget, pszState] : expected) {
            EXPECT_EQ(MissingStateWords(page.Find(pszWidget), pszState), "")
                << pszWidget << " should be " << pszState;
        }
        EXPECT_EQ(page.m_iSavedWIA10Emulation, 1);
        // Loading sets many boxes, but that must not be reported as a change by the user, or the
        // unchanged page would be written.
        EXPECT_EQ(s_iChangedCallbacks, 0);
        EXPECT_EQ(page.ApplyDriversPage(), 1);
        // The comparison is of the whole text: AutoClose stays 2 and is not turned into 1, and the
        // preset stays Gone although the list shows another entry.
        EXPECT_EQ(IniText(), strIni);
        EXPECT_TRUE(answerer.Boxes().empty());
    }
}

TEST_F(DriversPage, BeforeWindows6TheWIA10EmulationIsHiddenAndAlwaysStoredOff) {
    WriteIni("[TWAIN]\r\nEMULATE_WIA_1_0=1\r\n");
    MessageBoxAnswerer answerer;
    HWPropsPageProbe& page = Open(1, nullptr, {AdministratorKind::Elevated, true, 0});
    // The stored 1 is still loaded into the hidden box, so the 0 found after Apply cannot come
    // from the box's state.
    EXPECT_EQ(MissingStateWords(page.Find("m_chkDriversWIA1"), "hidden checked"), "");
    // Some other option has to change first, as Apply leaves the file alone for an unchanged page.
    page.W<QCheckBox>("m_chkDriversLock")->setChecked(true);
    page.ApplyDriversPage();
    // The default of 7 is a value the page does not store, so a missing key cannot pass for a
    // stored 0.
    EXPECT_EQ(page.GetHWPropInt(u"EMULATE_WIA_1_0", 7, u"TWAIN"), 0);
    EXPECT_TRUE(answerer.Boxes().empty()) << "no power-cycle notice";
}

TEST_F(DriversPage, PresetsAreListedByNameWhateverTheLetterCase) {
    for (const char* pszPreset : {"Office.xml", "Office.bak.xml", "LastUsedSettings.xml", "lastUsed.xml",
                                  "Beta.xml", "alpha.xml", "Default settings.xml", "NoExtension"}) {
        AddPreset(pszPreset);
    }
    // These three are left out of the list for their content: plain text, XML that is cut off, and
    // XML whose DocumentSources is empty. NoExtension above is listed, so the file's ending does
    // not decide.
    AddProfileFile("Notes", "just text");
    AddProfileFile("Broken.xml", "<Scanner><DocumentSources>");
    AddProfileFile("Other.xml", "<Scanner><DocumentSources/></Scanner>");
    std::filesystem::create_directory(ProfileFolder() + "/Folder.xml");
    // The link leads to a valid preset, so it is left out for being a link and not for its
    // content.
    std::filesystem::create_symlink(ProfileFolder() + "/Office.xml", ProfileFolder() + "/Link.xml");

    HWPropsPageProbe& page = Open(1, nullptr);
    EXPECT_EQ(page.DriversProfileFolder().toStdString(), ProfileFolder());
    // The two fixed entries come first, and a file that shares the name of one is listed again.
    // LastUsedSettings.xml gets no entry under its file name. The rest is sorted without regard to
    // case and by the full file name: Office.bak.xml comes before Office.xml, although the shown
    // name Office alone would sort ahead of Office.bak. Only the last extension is cut off.
    const QStringList expected = {
        "Default settings", "Last used settings", "alpha",      "Beta",  "Default settings",
        "lastUsed",         "NoExtension",        "Office.bak", "Office"};
    EXPECT_EQ(ComboTexts(page.W<QComboBox>("m_cbxDriversProfile")), expected);
}

TEST_F(DriversPage, TheStoredPresetIsSelectedOnlyWhenItsFileIsThere) {
    // The stored name has to match the file exactly, unlike the sorting: office does not select
    // Office. Quotes around the value are dropped. An absent, empty or unmatched name selects the
    // last used settings, while the default settings need their own mark.
    const struct {
        const char* pszIni;
        const char* pszSelected;
    } cases[] = {
        {"", "Last used settings"},
        {"[TWAIN]\r\nDriversProfile=_\r\n", "Default settings"},
        {"[TWAIN]\r\nDriversProfile=@Last@used@\r\n", "Last used settings"},
        {"[TWAIN]\r\nDriversProfile=\r\n", "Last used settings"},
        {"[TWAIN]\r\nDriversProfile=Office\r\n", "Office"},
        {"[TWAIN]\r\nDriversProfile=\"Office\"\r\n", "Office"},
        {"[TWAIN]\r\nDriversProfile=office\r\n", "Last used settings"},
        {"[TWAIN]\r\nDriversProfile=Gone\r\n", "Last used settings"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszIni);
        // The folder is made when it is missing.
        std::filesystem::remove_all(ProfileFolder());
        // This first page finds no folder, makes it, and lists just the two fixed entries. The
        // preset can then be added to that folder, and a second page is opened to read it.
        HWPropsPageProbe& empty = Open(1, nullptr);
        EXPECT_TRUE(std::filesystem::is_directory(ProfileFolder()));
        EXPECT_EQ(empty.W<QComboBox>("m_cbxDriversProfile")->count(), 2);

        AddPreset("Office.xml");
        WriteIni(c.pszIni);
        HWPropsPageProbe& page = Open(1, nullptr);
        EXPECT_EQ(page.W<QComboBox>("m_cbxDriversProfile")->currentText(),
                  QString::fromLatin1(c.pszSelected));
    }
}

TEST_F(DriversPage, ApplyWritesExactlyTheTwelveKeysOfTheChangedPage) {
    // The section holds keys that are not the page's and one that is, and the other section
    // repeats a key of the page, to show that Apply touches neither the foreign keys nor the
    // second section.
    WriteIni("[TWAIN]\r\nHWIP_IE=0\r\nTWAIN_FailOpenNotPresent=1\r\nMaintenanceWarning=1\r\nUnrelated=x\r\n"
             "[Other]\r\nTWAIN_AutoXfer=1\r\n");
    AddPreset("Office.xml");
    FakeHAL hal;
    PageDocument document(hal->Supported());
    // Without the media sensor the auto transfer box is hidden, which sets up the case of a hidden
    // option that is still written.
    document.Remove(u"/.//Item[@Name='Sensor'][@Type='Media']");
    hal->OutputFor(KRNHAL_CC_GET_SUPPORTED, document.Xml());
    HWPropsPageProbe& page = Open(1, &hal);
    page.W<QCheckBox>("m_chkDriversTWAINAutoXfer")->setChecked(true); // hidden: written as it stands
    page.W<QCheckBox>("m_chkDriversTWAINRememberCompression")->setChecked(true);
    page.W<QComboBox>("m_cbxDriversProfile")->setCurrentText(QStringLiteral("Office"));
    // One call for each of the three changes, the one to the hidden box included.
    EXPECT_EQ(s_iChangedCallbacks, 3);
    EXPECT_EQ(page.ApplyDriversPage(), 1);
    // Keys already in the file keep their place, so TWAIN_FailOpenNotPresent, the twelfth of the
    // page's keys, stays second. The other eleven are added at the end of the section, ahead of
    // the next one. Boxes that were not touched are written as 0.
    const std::vector<std::string> expected = {
        "HWIP_IE=0",
        "TWAIN_FailOpenNotPresent=1",
        "MaintenanceWarning=1",
        "Unrelated=x",
        "EMULATE_WIA_1_0=0",
        "DEFAULT_WIA_UI=0",
        "TWAIN_AutoXfer=1",
        "TWAIN_AutoClose=0",
        "TWAIN_ForceUILess=0",
        "TWAIN_ProfileOverrides=0",
        "TWAIN_EndUserCompression=0",
        "TWAIN_RememberCompression=1",
        "DriversSettingsLock=0",
        "TWAIN_Seq_Unsupport=0",
        "DriversProfile=Office",
        // The other section is not the page's.
        "TWAIN_AutoXfer=1",
    };
    EXPECT_EQ(IniLines(), expected);
}

TEST_F(DriversPage, TheFixedPresetEntriesAreStoredByTheirNames) {
    // This file makes the list: fixed default at 0, last used at 1, the file of the same name at 2
    // and Office at 3.
    AddPreset("Default settings.xml");
    AddPreset("Office.xml");
    HWPropsPageProbe& page = Open(1, nullptr);
    QComboBox* pCombo = page.W<QComboBox>("m_cbxDriversProfile");
    // A preset named like the first entry is stored as that entry.
    const std::vector<std::pair<int, std::u16string>> cases = {
        {0, u"_"}, {3, u"Office"}, {1, u"@Last@used@"}, {2, u"_"}};
    // The order matters. With no stored preset the page opens at index 1, so that entry is tried
    // only after others: selecting it first would be no change, and Apply would write nothing.
    // Each step moves to a different index for the same reason.
    for (const auto& [iIndex, strStored] : cases) {
        pCombo->setCurrentIndex(iIndex);
        page.ApplyDriversPage();
        EXPECT_EQ(page.GetHWPropString(u"DriversProfile", u"<none>", u"TWAIN"), strStored) << iIndex;
    }
}

TEST_F(DriversPage, TheWIA10EmulationIsConfirmedAndAChangeAsksForAPowerCycle) {
    const QString strQuestion =
        QStringLiteral("This will change WIA driver behaviour. Do you want to continue?");
    const QString strNotice = QStringLiteral("Power cycle the scanner and click OK.");
    WriteIni("[TWAIN]\r\nEMULATE_WIA_1_0=1\r\n");
    {
        // No sets the box back without asking again, and changes nothing.
        MessageBoxAnswerer answerer(QMessageBox::No);
        HWPropsPageProbe& page = Open(1, nullptr);
        page.W<QCheckBox>("m_chkDriversWIA1")->setChecked(false);
        // One question only: the page sets the box back itself, and that second change of state
        // must not ask again.
        EXPECT_EQ(answerer.Texts(), std::vector<QString>{strQuestion});
        ASSERT_EQ(answerer.Boxes().size(), 1u);
        EXPECT_EQ(answerer.Boxes()[0].strTitle, QStringLiteral("Attention!"));
        EXPECT_TRUE(page.W<QCheckBox>("m_chkDriversWIA1")->isChecked());
        EXPECT_EQ(s_iChangedCallbacks, 0);
    }
    {
        // The first answerer ended with its block, so the texts checked below belong to this page
        // alone. The file still holds 1, because the refused change was not written.
        MessageBoxAnswerer answerer(QMessageBox::Yes);
        HWPropsPageProbe& page = Open(1, nullptr);
        page.W<QCheckBox>("m_chkDriversWIA1")->setChecked(false);
        EXPECT_EQ(s_iChangedCallbacks, 1);
        page.ApplyDriversPage();
        EXPECT_EQ(page.GetHWPropInt(u"EMULATE_WIA_1_0", 7, u"TWAIN"), 0);
        // The loaded value is kept, so every Apply of the page tells it again.
        page.ApplyDriversPage();
        // The question comes once, when the box is cleared. The notice comes with each of the two
        // Apply calls, as the box differs from the loaded 1 both times, even though the file
        // already holds 0 at the second.
        EXPECT_EQ(answerer.Texts(), (std::vector<QString>{strQuestion, strNotice, strNotice}));

        // Back to the loaded value: no question, and Apply has nothing to tell.
        page.W<QCheckBox>("m_chkDriversWIA1")->setChecked(true);
        page.ApplyDriversPage();
        EXPECT_EQ(answerer.Texts().size(), 3u);
        // The file held 0 before this Apply, so reading 1 shows that the key was written and only
        // the notice was left out.
        EXPECT_EQ(page.GetHWPropInt(u"EMULATE_WIA_1_0", 7, u"TWAIN"), 1);
    }
}

} // namespace
} // namespace cfgpanel_tests
