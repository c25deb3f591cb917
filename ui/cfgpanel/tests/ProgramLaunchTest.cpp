// The programs the configuration page starts, as their recording stand-ins saw them: the firmware
// updater, waited for while the panel keeps running, and the Scan Minder, left running. While
// the page waits for the updater, the module cannot be deleted under the running slot.
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <functional>

#include "ConfigurationPageFixture.h"
#include "support/utilities/Folders.h"
#include "testing/stack/StandinRecorder.h"

namespace cfgpanel_tests {
namespace {

namespace recorder = standin_recorder;

constexpr char kDevicePath[] =
    "\\\\?\\usb#vid_f2c4&pid_01b3#5&1a2b3c4d&0&2#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";

std::string WithoutLastBackslash(const std::u16string& strFolder) {
    std::string strHost(strFolder.begin(), strFolder.end());
    if (!strHost.empty() && strHost.back() == '\\') {
        strHost.pop_back();
    }
    return strHost;
}

bool SameFolder(const std::string& strLeft, const std::string& strRight) {
    return QString::fromStdString(strLeft).compare(QString::fromStdString(strRight), Qt::CaseInsensitive) ==
           0;
}

class ProgramLaunch : public ConfigPageTest {
protected:
    void SetUp() override {
        ConfigPageTest::SetUp();
        ASSERT_TRUE(GetCommonFilesFolder(m_strUpdaterFolder));
        ASSERT_TRUE(recorder::Install(recorder::kFirmwareUpdater, m_strUpdaterFolder));
        recorder::Reset(recorder::kFirmwareUpdater);
    }
    void TearDown() override {
        recorder::TellExit(recorder::kFirmwareUpdater, 0);
        recorder::TellExit(recorder::kScanMinder, 0);
        ConfigPageTest::TearDown();
    }

    // A page module the test deletes itself (or lets delete itself), offered the update.
    static ConfigPageProbe* NewPage(FakeHAL& hal, QWidget* pParent = nullptr) {
        auto* pModule = new ConfigPageProbe(0);
        if (pParent != nullptr) {
            pModule->setParent(pParent);
        }
        QString strGuid = QString::fromStdU16String(kHALClsid);
        pModule->setGuid(strGuid);
        hal->SetInfo(InfoWith({{u"DefaultFirmwareVersion", u"1.30"}}));
        pModule->setModule_Instance(hal.Dispatch());
        return pModule;
    }

    // Runs the update with the updater staying up; during the wait, once the updater has
    // started, runs the step and then lets the updater exit with the code.
    static void UpdateWhileRunning(ConfigPageProbe* pModule, int iExitCode,
                                   const std::function<void()>& step) {
        recorder::TellStay(recorder::kFirmwareUpdater);
        bool bRan = false;
        QTimer::singleShot(0, [&] {
            EXPECT_EQ(recorder::WaitForStarts(recorder::kFirmwareUpdater, 1).size(), 1u);
            step();
            bRan = true;
            recorder::TellExit(recorder::kFirmwareUpdater, iExitCode);
        });
        pModule->on_m_btnUpdateFirmware_clicked();
        EXPECT_TRUE(bRan) << "Qt's events ran while the page waited";
    }

    std::u16string m_strUpdaterFolder;
};

TEST_F(ProgramLaunch, TheUpdaterGetsTheDeviceAndItsExitCodeDecidesTheButton) {
    for (const int iExitCode : {0, 3}) {
        SCOPED_TRACE(iExitCode);
        recorder::Reset(recorder::kFirmwareUpdater);
        recorder::TellExit(recorder::kFirmwareUpdater, iExitCode);
        FakeHAL hal;
        hal->SetInfo(InfoWith({{u"DefaultFirmwareVersion", u"1.30"}}));
        ConfigPageProbe& module = Attach(hal);
        auto* pUpdate = module.W<QPushButton>("m_btnUpdateFirmware");
        ASSERT_TRUE(pUpdate->isEnabled());
        pUpdate->click();
        const std::vector<recorder::Start> starts = recorder::Starts(recorder::kFirmwareUpdater);
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].args, (std::vector<std::string>{"fwloader.exe", kDevicePath}));
        EXPECT_TRUE(SameFolder(starts[0].folder, WithoutLastBackslash(m_strUpdaterFolder)))
            << starts[0].folder;
        // A successful update leaves the button off; a failed one offers it again.
        EXPECT_EQ(pUpdate->isEnabled(), iExitCode != 0);
        EXPECT_FALSE(ConfigPageProbe::s_bFirmwareUpdateRunning);
    }
    ConfigPageProbe unattached(0);
    unattached.on_m_btnUpdateFirmware_clicked();
    EXPECT_EQ(recorder::Starts(recorder::kFirmwareUpdater).size(), 1u) << "no HAL, no updater";
}

// While the updater runs the page stays live: a second click starts no second updater, and a
// refresh of the page does not offer the update again.
TEST_F(ProgramLaunch, WhileTheUpdaterRunsTheButtonStaysOffAndASecondClickDoesNothing) {
    FakeHAL hal;
    std::unique_ptr<ConfigPageProbe> pModule(NewPage(hal));
    auto* pUpdate = pModule->W<QPushButton>("m_btnUpdateFirmware");
    UpdateWhileRunning(pModule.get(), 5, [&] {
        EXPECT_FALSE(pUpdate->isEnabled());
        pModule->notifyChanged();
        EXPECT_FALSE(pUpdate->isEnabled()) << "refreshed while the updater runs";
        pModule->on_m_btnUpdateFirmware_clicked();
    });
    EXPECT_EQ(recorder::Starts(recorder::kFirmwareUpdater).size(), 1u);
    EXPECT_TRUE(pUpdate->isEnabled());
}

// A host that cancels its sheet while the updater runs deletes the module from inside the wait;
// the deletion waits until the slot has finished.
TEST_F(ProgramLaunch, DeletingTheModuleDuringTheUpdateWaitsForTheSlot) {
    struct Case {
        const char* pszName;
        bool bWithParent;
    };
    for (const Case& c : {Case{"deleteLater", false}, Case{"DeleteWhenIdle with its parent", true}}) {
        SCOPED_TRACE(c.pszName);
        recorder::Reset(recorder::kFirmwareUpdater);
        FakeHAL hal;
        auto* pParent = c.bWithParent ? new QWidget() : nullptr;
        QPointer<ConfigPageProbe> pModule = NewPage(hal, pParent);
        UpdateWhileRunning(pModule, 0, [&] {
            if (c.bWithParent) {
                pModule->DeleteWhenIdle();
                delete pParent;
            } else {
                pModule->deleteLater();
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_FALSE(pModule.isNull()) << "deleted under the running slot";
        });
        ASSERT_FALSE(pModule.isNull());
        EXPECT_FALSE(pModule->IsInPumpedWait());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(pModule.isNull()) << "deleted once the slot was done";
    }
    // Idle, the module goes at once.
    FakeHAL hal;
    QPointer<ConfigPageProbe> pIdle = NewPage(hal);
    pIdle->DeleteWhenIdle();
    EXPECT_TRUE(pIdle.isNull());
}

TEST_F(ProgramLaunch, TheScanMinderIsStartedAndLeftRunning) {
    std::u16string strFolder;
    ASSERT_TRUE(GetProgramFilesX86Folder(u"ScanMinder", strFolder));
    ASSERT_TRUE(recorder::Install(recorder::kScanMinder, strFolder));
    recorder::Reset(recorder::kScanMinder);
    recorder::TellStay(recorder::kScanMinder);
    FakeHAL hal;
    ConfigPageProbe& module = Attach(hal);
    auto* pLaunch = module.W<QPushButton>("m_btnScnrCfgLaunchScanMinder");
    ASSERT_TRUE(pLaunch->isEnabled());
    pLaunch->click();
    const std::vector<recorder::Start> starts = recorder::WaitForStarts(recorder::kScanMinder, 1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].args, std::vector<std::string>{"ScanMinder.exe"});
    EXPECT_TRUE(SameFolder(starts[0].folder, WithoutLastBackslash(strFolder))) << starts[0].folder;
    EXPECT_TRUE(recorder::Running(starts[0].pid)) << "the page did not wait for it";
}

} // namespace
} // namespace cfgpanel_tests
