// The driver key found by the HAL class identifier, its values, HWProps.ini and the per-user
// firmware-notice choice, on a seeded registry.
#include "PanelTestSupport.h"
#include "platform/advapi32/registry/registry.h"
#include "platform/kernel32/profile.h"
#include "support/utilities/Folders.h"
#include "testing/platform/RegistrySeed.h"

namespace cfgpanel_tests {
namespace {

using testing_support::DriverKeyPath;

// Checks what the module reads and writes outside the HAL: the driver key in the registry, the
// model's ini file, the per-user firmware notice and the Scan Minder path. Tests that need a
// driver key seed the registry first and then call SetGuid, because the module looks up the key
// and copies its names at that moment. Later calls work on the path it stored, so seeding after
// SetGuid would not be noticed by those names.
class DeviceKey : public ::testing::Test {
protected:
    void SetUp() override { PanelApplication(); }

    void SetGuid(ModuleProbe& module, const std::u16string& strGuid = kHALClsid) {
        QString guid = QString::fromStdU16String(strGuid);
        module.setGuid(guid);
    }
};

TEST_F(DeviceKey, SetGuidFindsTheKeyAndReadsItsNames) {
    // Two neighbours the search must not settle on: one with another identifier and one with no
    // identifier at all.
    testing_support::SeedString(HKEY_LOCAL_MACHINE, DriverKeyPath(u"0000"), u"HAL_CLSID",
                                u"{00000000-0000-0000-0000-000000000000}");
    testing_support::SeedKey(HKEY_LOCAL_MACHINE, DriverKeyPath(u"0001")); // no HAL_CLSID
    SeedScannerKey();
    ModuleProbe module;
    SetGuid(module);
    EXPECT_EQ(module.m_strDeviceKeyPath, DriverKeyPath(kDriverKey));
    EXPECT_EQ(module.m_strFriendlyName, u"Tavro Quillmar 8872 #1");
    // The model key also forms the last folder of the path checked next.
    EXPECT_EQ(module.m_strModelKey, u"QL8872");
    // Only the last 18 characters are compared, the length of the expected tail, because the start
    // depends on where the program folder lies. A shorter path would make substr throw.
    EXPECT_EQ(module.m_strHWPropsFolder.substr(module.m_strHWPropsFolder.size() - 18),
              u"\\Morvaleen\\QL8872\\");
    EXPECT_EQ(module.GetDeviceKeyString(u"FIRMWARE_UPDATER"), u"fwloader.exe");
    EXPECT_EQ(module.GetDeviceKeyString(u"NoSuchValue"), u"");

    DWORD dwValue = 0;
    EXPECT_FALSE(module.GetDeviceKeyDWORD(u"FriendlyName", &dwValue)) << "a string is no DWORD";
    // Written and read back through the module, so both directions must use the key that SetGuid
    // found.
    EXPECT_TRUE(module.SetDeviceKeyDWORD(u"Probe", 7));
    EXPECT_TRUE(module.GetDeviceKeyDWORD(u"Probe", &dwValue));
    EXPECT_EQ(dwValue, 7u);
    EXPECT_TRUE(module.SetDeviceKeyString(u"ProbeText", u"text"));
    EXPECT_EQ(module.GetDeviceKeyString(u"ProbeText"), u"text");
}

TEST_F(DeviceKey, TheIdentifierMustMatchInLetterCase) {
    SeedScannerKey();
    ModuleProbe module;
    std::u16string strLower = kHALClsid;
    for (char16_t& ch : strLower) {
        // Adding 32 turns A to F into a to f (65 becomes 97); digits, dashes and braces stay, so
        // letter case is the only difference from the seeded identifier.
        ch = ch >= u'A' && ch <= u'F' ? static_cast<char16_t>(ch + 32) : ch;
    }
    SetGuid(module, strLower);
    EXPECT_EQ(module.m_strDeviceKeyPath, u"");
    EXPECT_EQ(module.m_strFriendlyName, u"");
    // Without a key the model name is empty, and the separators before and after it meet at the
    // end of the path.
    EXPECT_EQ(module.m_strHWPropsFolder.substr(module.m_strHWPropsFolder.size() - 2), u"\\\\");
    EXPECT_FALSE(module.SetDeviceKeyDWORD(u"Probe", 1)) << "no key, nothing written";
}

// A damaged instance key before the scanner's own must not hide it.
TEST_F(DeviceKey, ASubkeyThatCannotBeOpenedIsPassedOver) {
    testing_support::SeedProtectedKey(HKEY_LOCAL_MACHINE, DriverKeyPath(u"0000"));
    SeedScannerKey();
    ModuleProbe module;
    SetGuid(module);
    EXPECT_EQ(module.m_strDeviceKeyPath, DriverKeyPath(kDriverKey));
}

TEST_F(DeviceKey, HWPropsValuesGoToTheModelsIniFile) {
    SeedScannerKey();
    ModuleProbe module;
    SetGuid(module);
    // Nothing in this test has written the file yet, so both reads return the defaults passed in.
    EXPECT_EQ(module.GetHWPropInt(u"MaintenanceWarning", 1, u"TWAIN"), 1);
    EXPECT_EQ(module.GetHWPropString(u"DriversProfile", u"_", u"TWAIN"), u"_");
    ASSERT_TRUE(CreateFolderPath(module.m_strHWPropsFolder, false));
    // No section is given here, yet the value is read back below from TWAIN. That read passes 1 as
    // its default, so a 0 can only come from the file.
    EXPECT_TRUE(module.SetHWPropInt(u"MaintenanceWarning", 0));
    EXPECT_TRUE(module.SetHWPropString(u"DriversProfile", u"@Last@used@", u"TWAIN"));
    EXPECT_EQ(module.GetHWPropInt(u"MaintenanceWarning", 1, u"TWAIN"), 0);
    EXPECT_EQ(module.GetHWPropString(u"DriversProfile", u"_", u"TWAIN"), u"@Last@used@");

    // The check box follows the file, without running its handler.
    module.UpdateConfigSettings();
    EXPECT_FALSE(module.FindAs<QCheckBox>("m_chkScnrCfgWarning")->isChecked());
}

// The cases fix how the key name is cut: the text ends one character before the #, whatever that
// character is. In "AB#1" the # is at index 2, so one character is kept, "A". In "A#1" and "#1
// Scanner" nothing would be left, so the whole name is used.
TEST_F(DeviceKey, FirmwareNoticeKeyNamesAndTheirValues) {
    const struct {
        const char16_t* pszFriendlyName;
        const char16_t* pszKeyName;
    } names[] = {
        {u"A #1", u"A"},
        {u"#1 Scanner", u"#1 Scanner"},
        {u"A#1", u"A#1"},
        {u"AB#1", u"A"},
        {u"Tavro Quillmar 8872 #2", u"Tavro Quillmar 8872"},
        {u"Tavro Quillmar 8872", u"Tavro Quillmar 8872"},
    };
    for (const auto& name : names) {
        SCOPED_TRACE(QString::fromUtf16(name.pszFriendlyName).toStdString());
        SeedScannerKey(name.pszFriendlyName);
        ModuleProbe module;
        SetGuid(module);
        const std::u16string strKey = std::u16string(u"Software\\Morvaleen\\FWUpdater\\") + name.pszKeyName;
        EXPECT_TRUE(module.getNotAsking()) << "absent";
        // Only 2 means the user does not want to be asked; getNotAsking returns true while the
        // notice may still be shown, as it also does when the value is absent.
        for (DWORD dwValue : {0u, 1u, 2u}) {
            testing_support::SeedDword(HKEY_CURRENT_USER, strKey, u"NotAsking", dwValue);
            EXPECT_EQ(module.getNotAsking(), dwValue != 2) << dwValue;
        }
        // Two pairs of names share a key, such as "A #1" and "AB#1". A leftover 2 from the first
        // would fail the "absent" check of the second.
        RegDeleteTreeW(HKEY_CURRENT_USER, strKey.c_str());
    }
}

// Clearing "Check for firmware update" must store the value the reader takes as the choice not
// to be asked, and setting it the value that asks again.
TEST_F(DeviceKey, TheFirmwareNoticeChoiceSurvivesTheRoundTrip) {
    SeedScannerKey();
    ModuleProbe module;
    SetGuid(module);
    // The argument is the check box state: false, the cleared box, must give the value that
    // silences the notice.
    module.setNotAsking(CNHScannerQTModuleBase::NotAskingValue(false));
    EXPECT_FALSE(module.getNotAsking());
    module.setNotAsking(CNHScannerQTModuleBase::NotAskingValue(true));
    EXPECT_TRUE(module.getNotAsking());
}

TEST_F(DeviceKey, ScanMinderIsFoundUnderTheMakersProgramFolder) {
    ModuleProbe module;
    const QString strPath = module.GetTavroScanMinderExecutable();
    EXPECT_TRUE(strPath.endsWith(QStringLiteral("\\Morvaleen\\ScanMinder\\ScanMinder.exe")))
        << strPath.toStdString();
    EXPECT_FALSE(module.IsTavroScanMinderInstalled());
    // The +1 keeps the final backslash, so the folder path ends in a separator.
    ASSERT_TRUE(
        CreateFolderPath(strPath.left(strPath.lastIndexOf(QLatin1Char('\\')) + 1).toStdU16String(), false));
    // The ini entry only serves to make a file exist at that path; its presence is what counts as
    // installed.
    ASSERT_TRUE(WritePrivateProfileStringW(u"Any", u"Key", u"1", strPath.toStdU16String().c_str()));
    EXPECT_TRUE(module.IsTavroScanMinderInstalled());
}

} // namespace
} // namespace cfgpanel_tests
