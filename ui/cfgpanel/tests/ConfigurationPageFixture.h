// What the configuration page's tests share: the module with the page's per-process flags in
// reach, a fixture that attaches it to a fake HAL as a host does and leaves a screenshot of the
// page for each test, and documents edited for one case.
#pragma once

#include <unistd.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "PanelTestSupport.h"
#include "interfaces/SettingsDocumentPaths.h"
#include "testing/platform/AdministratorPins.h"

namespace cfgpanel_tests {

// A power time-out's value in the hardware settings, anywhere in a settings document.
inline std::u16string TimeoutValue(std::u16string_view timeout) {
    return settings_paths::Anywhere(settings_paths::kHardwareSettings) + u"/" +
           settings_paths::RangeValueOf(timeout);
}

class ConfigPageProbe : public ModuleProbe {
public:
    using ModuleProbe::ModuleProbe;
    using NHScannerQTModule::s_bFirmwareUpdateRunning;
    using NHScannerQTModule::s_bReminderPending;

    template <class T = QWidget> T* W(const char* pszName) const { return FindAs<T>(pszName); }
};

// The scanner-information document of the fake with elements replaced (a null text leaves the
// element out).
std::u16string InfoWith(std::initializer_list<std::pair<const char16_t*, const char16_t*>> changes);

// The document with attributes set on the first node the path selects.
std::u16string WithAttributes(const std::u16string& strDocument, const std::u16string& strXPath,
                              std::initializer_list<std::pair<const char16_t*, const char16_t*>> attributes);

// The document with an attribute taken off the first node the path selects.
std::u16string WithoutAttribute(const std::u16string& strDocument, const std::u16string& strXPath,
                                const char16_t* pszName);

// The document with its WIA mode on and a unit item whose current choice is the one given.
std::u16string WithUnitsAndWIA(const std::u16string& strDocument, const char16_t* pszUnits);

// The process as an administrator of this kind (elevated unless told otherwise).
void PinAdministratorKind(platform::AdministratorKind kind);

class ConfigPageTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A module on page 0 (property-sheet mode, every widget shown) or in plug-in mode (-1), given
    // the scanner's identity and then the HAL, as the host does.
    ConfigPageProbe& Attach(FakeHAL& hal, int iPageIndex = 0);
    ConfigPageProbe& Module() { return *m_pModule; }

    // The calls the page made since the last ClearCalls, by control code.
    static std::size_t Count(FakeHAL& hal, LONG lCode) { return hal->CallsOf(lCode).size(); }

    static int s_iChangedCallbacks;
    std::unique_ptr<ConfigPageProbe> m_pModule;
};

} // namespace cfgpanel_tests
