// The configuration page against the installed HAL service and a simulated scanner in processes
// of their own: the page is filled from the scanner, and its counter reset, time-outs, sleep and
// wake reach the device.
#include "PanelServiceFixture.h"

#include "platform/advapi32/registry/registry.h"
#include "testing/platform/FastClock.h"
#include "testing/platform/RegistrySeed.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <cstdio>
#include <memory>
#include <optional>

#include "ConfigurationPageFixture.h"

namespace cfgpanel_tests {
namespace {

// What the scanner holds, as its control channel tells.
struct DeviceCounters {
    int iCleaningResets = -1;
    int iReplacementResets = -1;
};

class ConfigService : public WithPanelApplication, public PanelServiceFixture {
protected:
    void SetUp() override {
        // The United States: the driver replaces the device's unset power-off time (the simulator's 30)
        // with 0 at the first open, so the time-outs start from sleep 15 and no power-off.
        testing_support::SeedDword(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Nls\\Geo",
                                   u"Nation", 39);
        ASSERT_NO_FATAL_FAILURE(StartService(
            "8&PANEL&0&1", {"--serial", "PANEL0001", "--revision", "2.00", "--sleep", "15", "--off", "30"}));
        // The host opens the HAL before it hands it to the panel.
        ASSERT_EQ(OpenOwnHAL(), S_OK);
    }

    void TearDown() override {
        if (m_pModule != nullptr) {
            const ::testing::TestInfo* pTest = ::testing::UnitTest::GetInstance()->current_test_info();
            SaveScreenshot(m_pModule.get(), QStringLiteral("ConfigPage_%1_%2")
                                                .arg(QString::fromLatin1(pTest->test_suite_name()),
                                                     QString::fromLatin1(pTest->name())));
            m_pModule.reset();
        }
        PanelServiceFixture::TearDown();
    }

    // The device settings page as a property sheet shows it, given the identity and the HAL.
    ConfigPageProbe& Page() {
        m_pModule = std::make_unique<ConfigPageProbe>(0);
        QString strGuid = QString::fromStdU16String(RegisteredClsid());
        m_pModule->setGuid(strGuid);
        m_pModule->setModule_Instance(m_pHAL);
        return *m_pModule;
    }

    // The class identifier the service registered in its driver key, as a host knows it.
    static std::u16string RegisteredClsid() {
        HKEY hKey = nullptr;
        WCHAR buffer[64] = {};
        DWORD dwSize = sizeof(buffer) - sizeof(WCHAR);
        DWORD dwType = 0;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, testing_support::DriverKeyPath(u"0000").c_str(), 0, KEY_READ,
                          &hKey) != ERROR_SUCCESS) {
            ADD_FAILURE() << "no driver key";
            return {};
        }
        RegQueryValueExW(hKey, u"HAL_CLSID", nullptr, &dwType, reinterpret_cast<BYTE*>(buffer), &dwSize);
        RegCloseKey(hKey);
        return std::u16string(buffer);
    }

    DeviceCounters Counters() {
        DeviceCounters counters;
        const std::optional<std::string> answer = m_pSimulator->Ask("counters");
        if (answer.has_value()) {
            std::sscanf(answer->c_str(), "counters %d %d", &counters.iCleaningResets,
                        &counters.iReplacementResets);
        }
        return counters;
    }

    std::string Asleep() { return m_pSimulator->Ask("asleep").value_or("no answer"); }

    std::unique_ptr<ConfigPageProbe> m_pModule;
};

TEST_F(ConfigService, ThePageShowsTheScannerAndResetsItsCounters) {
    ConfigPageProbe& page = Page();
    EXPECT_EQ(page.W<QLabel>("m_lblScnrCfgSerNumVal")->text(), QStringLiteral("PANEL0001"));
    EXPECT_NE(page.W<QLabel>("m_lblScnrCfgFwVersionVal")->text(), QStringLiteral("X.X"));
    EXPECT_NE(page.W<QLabel>("m_lblScnrCfgRollerCleanCtVal")->text(), QStringLiteral("X"));
    EXPECT_EQ(page.W<QSpinBox>("m_spnScnrCfgPwrSave")->value(), 15);

    const DeviceCounters before = Counters();
    MessageBoxAnswerer boxes;
    page.W<QPushButton>("m_btnScnrCfgRollerCleanCtReset")->click();
    page.W<QPushButton>("m_btnScnrCfgRollerReplaceCtReset")->click();
    EXPECT_TRUE(boxes.Boxes().empty());
    const DeviceCounters after = Counters();
    EXPECT_EQ(after.iCleaningResets, before.iCleaningResets + 1);
    EXPECT_EQ(after.iReplacementResets, before.iReplacementResets + 1);
    EXPECT_EQ(page.W<QLabel>("m_lblScnrCfgRollerCleanCtVal")->text(), QStringLiteral("0"));
    EXPECT_EQ(page.W<QLabel>("m_lblScnrCfgRollerReplaceCtVal")->text(), QStringLiteral("0"));
}

TEST_F(ConfigService, TimeOutsAreSetAndResetInTheScanner) {
    ConfigPageProbe& page = Page();
    MessageBoxAnswerer boxes;
    // The driver keeps the power-off time-out from coming before the sleep time-out.
    page.W<QSpinBox>("m_spnScnrCfgPwrSave")->setValue(25);
    page.W<QPushButton>("m_btnScnrCfgTimeoutSet")->click();
    page.W<QSpinBox>("m_spnScnrCfgPwrOff")->setValue(50);
    page.W<QPushButton>("m_btnScnrCfgOffTimeoutSet")->click();
    EXPECT_TRUE(boxes.Texts().empty());

    // A page made afresh reads the scanner's values.
    ConfigPageProbe& again = Page();
    EXPECT_EQ(again.W<QSpinBox>("m_spnScnrCfgPwrSave")->value(), 25);
    EXPECT_EQ(again.W<QSpinBox>("m_spnScnrCfgPwrOff")->value(), 50);

    again.W<QPushButton>("m_btnScnrCfgTimeoutReset")->click();
    EXPECT_TRUE(boxes.Texts().empty());
    ConfigPageProbe& reset = Page();
    EXPECT_EQ(reset.W<QSpinBox>("m_spnScnrCfgPwrSave")->value(), 15) << "the settings' default";
}

TEST_F(ConfigService, SleepAndWakeReachTheScanner) {
    ConfigPageProbe& page = Page();
    ASSERT_EQ(Asleep(), "asleep 0");
    MessageBoxAnswerer boxes;
    page.W<QPushButton>("m_btnScnrCfgSleep")->click();
    EXPECT_EQ(Asleep(), "asleep 1");
    page.W<QPushButton>("m_btnScnrCfgWake")->click();
    EXPECT_EQ(Asleep(), "asleep 0");
    EXPECT_TRUE(boxes.Texts().empty());
}

// Another client holds the scanner: the page says so and the scanner's counters stay.
TEST_F(ConfigService, AResetWhileAnotherClientHoldsTheScannerSaysItIsInUse) {
    ConfigPageProbe& page = Page();
    IKRNHAL* pOther = CreateHAL();
    ASSERT_NE(pOther, nullptr);
    ASSERT_EQ(Control(pOther, KRNHAL_CC_OPEN), S_OK);
    LONG lStatus = 0;
    ASSERT_EQ(pOther->LockScanner(static_cast<LONG>(GetCurrentProcessId()), &lStatus, 5000), S_OK);
    const DeviceCounters before = Counters();
    {
        // The page's lock waits its 5000 ms on the prefix's clock.
        platform_tests::FastClock fast(50);
        MessageBoxAnswerer boxes;
        page.W<QPushButton>("m_btnScnrCfgRollerCleanCtReset")->click();
        EXPECT_EQ(boxes.Texts(),
                  std::vector<QString>{QStringLiteral("The scanner is in use by another application")});
    }
    EXPECT_EQ(Counters().iCleaningResets, before.iCleaningResets);
    pOther->UnlockScanner(&lStatus);
    Control(pOther, KRNHAL_CC_CLOSE);
    pOther->Release();
}

} // namespace
} // namespace cfgpanel_tests
