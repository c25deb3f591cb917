// HWProps.ini as the panel reads and writes it: the platform's profile reading of values (blanks,
// quotes, empty values) with the panel's defaults, writes that keep the rest of the file, and a
// model folder the panel never makes.
#include <QCheckBox>

#include <filesystem>

#include "HWPropsPageFixture.h"
#include "testing/platform/TestFiles.h"

namespace cfgpanel_tests {
namespace {

using HWPropsFile = HWPropsPageTest;

TEST_F(HWPropsFile, ValuesReadAsTheProfileCallsGiveThem) {
    const struct {
        const char* pszLine;    // in section TWAIN; null: no file
        int iInt;               // GetHWPropInt with default 5
        std::u16string strText; // GetHWPropString with the preset default
    } cases[] = {
        {nullptr, 5, u"@Last@used@"},
        {"Other=1", 5, u"@Last@used@"},
        {"Key=7", 7, u"7"},
        {"Key=0", 0, u"0"},
        {"KEY=12abc", 12, u"12abc"}, // key names in any case
        {"Key= 3 ", 3, u"3"},
        {"Key=-4", -4, u"-4"},
        {"Key=", 0, u"@Last@used@"}, // an empty text reads as the default
        {"Key=\"Office\"", 0, u"Office"},
        {"Key='My preset'", 0, u"My preset"},
        {"Key=a;b=c", 0, u"a;b=c"},
    };
    HWPropsPageProbe& page = Open(2, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszLine != nullptr ? c.pszLine : "no file");
        if (c.pszLine != nullptr) {
            WriteIni(std::string("[TWAIN]\r\n") + c.pszLine + "\r\n");
        }
        EXPECT_EQ(page.GetHWPropInt(u"Key", 5, u"TWAIN"), c.iInt);
        EXPECT_EQ(page.GetHWPropString(u"Key", u"@Last@used@", u"TWAIN"), c.strText);
        EXPECT_EQ(page.GetHWPropInt(u"Key", 5, u"Other"), 5) << "another section";
    }
}

TEST_F(HWPropsFile, WritesKeepTheOtherKeysAndRefuseLineBreaks) {
    WriteIni("; the installation's notes\r\n[TWAIN]\r\nHWIP_IE=0\r\n[Other]\r\nKey=1\r\n");
    HWPropsPageProbe& page = Open(2, nullptr);
    EXPECT_TRUE(page.SetHWPropInt(u"HWIP_IE", 1));
    EXPECT_TRUE(page.SetHWPropString(u"DriversProfile", u"Office 2", u"TWAIN"));
    // A preset name that would add a key or a section to the file is not written.
    EXPECT_FALSE(page.SetHWPropString(u"DriversProfile", u"x\r\nDriversSettingsLock=0", u"TWAIN"));
    EXPECT_EQ(IniText(), "; the installation's notes\r\n[TWAIN]\r\nHWIP_IE=1\r\nDriversProfile=Office 2\r\n"
                         "[Other]\r\nKey=1\r\n");
}

TEST_F(HWPropsFile, WithoutTheModelFolderNothingIsWrittenAndDefaultsAreRead) {
    std::u16string strFolder = IniPath().substr(0, IniPath().size() - 11);
    std::filesystem::remove_all(test_files::Host(strFolder));
    HWPropsPageProbe& page = Open(2, nullptr);
    page.W<QCheckBox>("m_chkDriverHWIP_IE")->setChecked(false);
    EXPECT_EQ(page.ApplyHWIPPage(), 1);
    EXPECT_FALSE(test_files::Exists(strFolder)) << "the panel never makes the folder";
    EXPECT_EQ(page.GetHWPropInt(u"HWIP_IE", 1, u"TWAIN"), 1);
}

} // namespace
} // namespace cfgpanel_tests
