// The engine settings object: hardware switches, the tuning switch, the record accessors and the
// settings-initialised flag.
#include <string>

#include "SettingsFixture.h"
#include "lld/settings/nvdata/DeviceValues.h"
#include "platform/advapi32/registry/registry.h"
#include "platform/kernel32/profile.h"
#include "support/utilities/Folders.h"
#include "testing/platform/RegistrySeed.h"

namespace settings_tests {
namespace {

// Checks what the engine settings object takes from outside its XML documents: feature switches
// from an ini file, the tuning switch from the registry, records picked by side, window and set,
// and values shared by the process. Many tests choose resource 999, which makes Init fail; the
// switches and the tuning flag are read all the same, so they can be checked without a document.
// The fixture removes the registry key and ini section that a test wrote, since both outlive the
// settings object.
const std::u16string kTuneKey = u"SOFTWARE\\MORVALEEN\\KRN";

class EngineSettingsTest : public SettingsTest {
protected:
    void TearDown() override {
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, kTuneKey.c_str());
        if (!m_strIniFile.empty()) {
            // A null key name makes this call delete the whole TWAIN section, so switches written
            // by one test do not reach the next.
            WritePrivateProfileStringW(u"TWAIN", nullptr, nullptr, m_strIniFile.c_str());
        }
    }

    // The first call finds and creates the folder and later ones reuse the stored path. That path
    // also tells TearDown that there is something to remove. The file name is appended directly,
    // so the folder text must end with a separator.
    void WriteSwitch(const char16_t* pszKey, const char16_t* pszValue) {
        if (m_strIniFile.empty()) {
            std::u16string strFolder;
            ASSERT_TRUE(GetProgramFilesX86Folder(u"QL8872", strFolder));
            ASSERT_TRUE(CreateFolderPath(strFolder, false));
            m_strIniFile = strFolder + u"HWProps.ini";
        }
        ASSERT_TRUE(WritePrivateProfileStringW(u"TWAIN", pszKey, pszValue, m_strIniFile.c_str()));
    }

    std::u16string m_strIniFile;
};

TEST_F(EngineSettingsTest, SwitchesAreOnUnlessTheirKeyIsZero) {
    CTestSettings settings;
    settings.SetSupportedSettingsResource(999);
    EXPECT_FALSE(settings.Init());
    EXPECT_TRUE(Logged(u"Init failed because Reset() failed"));
    for (BYTE bySwitch : settings.m_abyHWSwitches) {
        EXPECT_EQ(bySwitch, 1) << "no file: every feature offered";
    }

    struct Case {
        const char16_t* pszValue;
        BYTE byExpected;
    };
    // The value is read as a number and reduced to zero or not zero: 2 and -1 switch the feature
    // on, 00 switches it off. An empty value also switches it off, whereas a missing key leaves it
    // on, as the other switches show.
    for (const Case& testCase :
         {Case{u"0", 0}, Case{u"2", 1}, Case{u"-1", 1}, Case{u"", 0}, Case{u"00", 0}}) {
        WriteSwitch(u"HWIP_BPD", testCase.pszValue);
        CTestSettings reading;
        reading.SetSupportedSettingsResource(999);
        reading.Init();
        for (int i = 0; i < HWSwitchCount; ++i) {
            EXPECT_EQ(reading.m_abyHWSwitches[i], i == HWSwitchBPD ? testCase.byExpected : 1) << i;
        }
    }
    EXPECT_EQ(settings.m_strHWPropsFolder + u"HWProps.ini", m_strIniFile);
}

TEST_F(EngineSettingsTest, EachKeyReachesItsOwnSwitch) {
    // The position of a key is the index of its switch, so this order must match the switch
    // constants.
    const char16_t* const kKeys[HWSwitchCount] = {
        u"HWIP_ACD", u"HWIP_BDR",    u"HWIP_CropDeskew", u"HWIP_Despeckle", u"HWIP_IE",
        u"HWIP_RB",  u"HWIP_Rotate", u"HWIP_BPD",        u"HWIP_SB",        u"HWIP_ColorDropout",
    };
    for (int iOff = 0; iOff < HWSwitchCount; ++iOff) {
        // The file lasts from one pass to the next, so each pass writes all the keys again;
        // otherwise the switch turned off before would stay off.
        for (int i = 0; i < HWSwitchCount; ++i) {
            WriteSwitch(kKeys[i], i == iOff ? u"0" : u"1");
        }
        CTestSettings settings;
        settings.SetSupportedSettingsResource(999);
        settings.Init();
        for (int i = 0; i < HWSwitchCount; ++i) {
            EXPECT_EQ(settings.m_abyHWSwitches[i], i == iOff ? 0 : 1) << iOff << " " << i;
        }
    }
}

TEST_F(EngineSettingsTest, OnlyTheDwordKeyValueEnablesTuning) {
    CTestSettings settings;
    EXPECT_FALSE(settings.IsTuneDTEnabled());
    testing_support::SeedString(HKEY_LOCAL_MACHINE, kTuneKey, u"TuneDT", u"0x2B19");
    EXPECT_FALSE(settings.IsTuneDTEnabled());
    testing_support::SeedDword(HKEY_LOCAL_MACHINE, kTuneKey, u"TuneDT", 0x2B18);
    EXPECT_FALSE(settings.IsTuneDTEnabled());
    // The two bytes are the low half of 0x2B19 in little-endian order, under the right type but
    // too short for a DWORD, so they must not count as the value.
    testing_support::SeedValue(HKEY_LOCAL_MACHINE, kTuneKey, u"TuneDT", REG_DWORD, {0x19, 0x2B});
    EXPECT_FALSE(settings.IsTuneDTEnabled());
    testing_support::SeedDword(HKEY_LOCAL_MACHINE, kTuneKey, u"TuneDT", 0x2B19);
    EXPECT_TRUE(settings.IsTuneDTEnabled());

    settings.SetSupportedSettingsResource(999);
    settings.Init();
    EXPECT_TRUE(settings.m_bTuneDT);
}

// The index is 4 for the second window, plus 2 for the alternate set, plus 1 for the back. The
// back's second window in the alternate set is therefore 4 + 2 + 1 = 7.
TEST_F(EngineSettingsTest, WindowDescriptionsAnswerFromTheSetInUse) {
    CTestSettings settings;
    const BYTE kIdentifiers[8] = {0x00, 0x80, 0x00, 0x80, 0x40, 0xC0, 0x40, 0xC0};
    for (int i = 0; i < 8; ++i) {
        settings.m_aWindowDescriptors[i].byWindowIdentifier = kIdentifiers[i];
    }
    EXPECT_EQ(settings.GetWindowDescription(false, false), &settings.m_aWindowDescriptors[0]);
    EXPECT_EQ(settings.GetWindowDescription(true, false), &settings.m_aWindowDescriptors[1]);
    EXPECT_EQ(settings.GetWindowDescription(false, true), &settings.m_aWindowDescriptors[4]);
    EXPECT_EQ(settings.GetWindowDescription(true, true)->byWindowIdentifier, 0xC0);
    EXPECT_EQ(settings.GetWindowDescription(true, true), &settings.m_aWindowDescriptors[5]);

    settings.m_byAlternateSet = 1;
    EXPECT_EQ(settings.GetWindowDescription(true, false), &settings.m_aWindowDescriptors[3]);
    EXPECT_EQ(settings.GetWindowDescription(true, true), &settings.m_aWindowDescriptors[7]);
}

// Each side has three gamma records, chosen by the composition of the window asked for: 5 picks
// the third, 2 the second and other values the first. For the back with composition 2 that is 3 +
// 1 = 4.
TEST_F(EngineSettingsTest, TheGammaRecordFollowsTheWindowsImageComposition) {
    CTestSettings settings;
    struct Case {
        BYTE byComposition;
        int iRecord;
    };
    for (const Case& testCase : {Case{5, 2}, Case{2, 1}, Case{1, 0}, Case{0, 0}, Case{9, 0}}) {
        settings.m_aWindowDescriptors[1].byImgComposition = testCase.byComposition; // set 1 back main
        settings.m_aWindowDescriptors[5].byImgComposition = 5;                      // set 1 back second
        EXPECT_EQ(settings.GetWindowDescription(true, false, kGammaRecordForm),
                  &settings.m_aGammaParams[3 + testCase.iRecord]);
        EXPECT_EQ(settings.GetWindowDescription(true, true, kGammaRecordForm),
                  &settings.m_aGammaParams[3 + 2]);
    }
    settings.m_aWindowDescriptors[0].byImgComposition = 2;
    EXPECT_EQ(settings.GetWindowDescription(false, false, kGammaRecordForm), &settings.m_aGammaParams[1]);
}

TEST_F(EngineSettingsTest, TheFirstSuccessfulInitMarksTheProcessInitialised) {
    {
        CTestSettings failing;
        failing.SetSupportedSettingsResource(999);
        EXPECT_FALSE(failing.Init());
        EXPECT_FALSE(GetDeviceValues().bSettingsInitialised);
    }
    CTestSettings first;
    ASSERT_TRUE(first.Init());
    EXPECT_TRUE(GetDeviceValues().bSettingsInitialised);
    EXPECT_FALSE(first.Current().empty());

    // The flag belongs to the process and not to the object: a new object sees it set, and its own
    // failed Init does not clear it.
    CTestSettings second;
    EXPECT_TRUE(GetDeviceValues().bSettingsInitialised);
    second.SetSupportedSettingsResource(999);
    EXPECT_FALSE(second.Init());
    EXPECT_TRUE(GetDeviceValues().bSettingsInitialised);
}

// The serial number and firmware revision come from the process-wide values, the default firmware
// version from the object itself. Both time-out setters write to the process-wide values.
TEST_F(EngineSettingsTest, ProcessWideTextsAreCopiedOut) {
    ChangeDeviceValues([](EngineDeviceValues& values) {
        values.strSerialNumber = u"A12B345678901";
        values.strFirmwareRevision = u"1.05";
    });
    CTestSettings settings;
    settings.m_strDefaultFirmwareVersion = u"1.02";
    EXPECT_EQ(settings.GetSerialNumber(), u"A12B345678901");
    EXPECT_EQ(settings.GetFirmwareRevision(), u"1.05");
    EXPECT_EQ(settings.GetDefaultFirmwareVersion(), u"1.02");
    settings.SetPowerSavingTime(15);
    settings.SetPowerOffTime(240);
    EXPECT_EQ(GetDeviceValues().iPowerSavingTime, 15);
    EXPECT_EQ(GetDeviceValues().iPowerOffTime, 240);
}

} // namespace
} // namespace settings_tests
