// What the tests of the two HWProps.ini pages share: a property page made, given the scanner's
// identity and a HAL (or none) as the page manager does, with its changed callbacks counted; the
// ini file as text; preset files in the profile folder; and a screenshot of each test's page.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "PanelTestSupport.h"
#include "testing/platform/AdministratorPins.h"

namespace cfgpanel_tests {

class HWPropsPageProbe : public ModuleProbe {
public:
    using CNHScannerQTModuleBase::m_iChanged;
    using CNHScannerQTModuleBase::m_iSavedWIA10Emulation;
    using CNHScannerQTModuleBase::m_iVista;
    using ModuleProbe::ModuleProbe;

    template <class T = QWidget> T* W(const char* pszName) const { return FindAs<T>(pszName); }
};

class HWPropsPageTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Page 1 or 2 for this kind of user, with a changed callback unless told otherwise; Vista 0
    // shows the page as on a Windows version before 6. Page 1 is then loaded.
    struct PageOptions {
        platform::AdministratorKind kind = platform::AdministratorKind::Elevated;
        bool bCallback = true;
        int iVista = 1;
    };
    HWPropsPageProbe& Open(int iPageIndex, FakeHAL* pHAL, const PageOptions& options);
    HWPropsPageProbe& Open(int iPageIndex, FakeHAL* pHAL) { return Open(iPageIndex, pHAL, PageOptions{}); }

    // HWProps.ini: written as it stands, read back whole or as its "key=value" lines.
    static std::u16string IniPath();
    static void WriteIni(const std::string& strText);
    static std::string IniText();
    static std::vector<std::string> IniLines();

    // A file of the profile folder: a preset (a document with stream items) or other bytes.
    static std::string ProfileFolder();
    static void AddPreset(const std::string& strFileName);
    static void AddProfileFile(const std::string& strFileName, const std::string& strBytes);

    static int s_iChangedCallbacks;
    std::unique_ptr<HWPropsPageProbe> m_pModule;
};

} // namespace cfgpanel_tests
