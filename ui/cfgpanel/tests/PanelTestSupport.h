// What the panel's tests share: the Qt application on the offscreen platform, a helper that
// answers the modal message boxes the panel raises, a fake HAL with the module's hold on it, the
// scanner's driver key, and a module whose protected parts the tests may reach.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <string>
#include <vector>

#include "Screenshot.h"
#include "testing/hal/FakeKRNHAL.h"
#include "testing/qt/OffscreenApplication.h"
#include "testing/stack/DriverKeySeed.h"
#include "ui/cfgpanel/pages/NHScannerQTModule.h"

namespace cfgpanel_tests {

inline constexpr char16_t kHALClsid[] = u"{5A1C3E21-7B44-4E0F-9D2B-1C6A8E0F3B71}";
inline constexpr char16_t kDriverKey[] = u"0003";

// The process's application on the offscreen platform, made on first use.
inline QApplication& PanelApplication() {
    return testing_support::OffscreenApplication("ui_cfgpanel_tests");
}

// For a fixture whose members are widgets: its first member, so the application comes first.
struct WithPanelApplication {
    WithPanelApplication() { PanelApplication(); }
};

// A box the panel showed and how it was answered.
struct AnsweredBox {
    QString strTitle;
    QString strText;
    QString strInformativeText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// While it lives, every message box that opens is recorded and closed as soon as Qt's event loop
// runs (the box's own modal loop), so no test waits for a person: with done(OK), or, when an
// answer is given, with a click on that button of the box.
class MessageBoxAnswerer {
public:
    MessageBoxAnswerer();
    explicit MessageBoxAnswerer(QMessageBox::StandardButton answer);
    ~MessageBoxAnswerer();
    MessageBoxAnswerer(const MessageBoxAnswerer&) = delete;
    MessageBoxAnswerer& operator=(const MessageBoxAnswerer&) = delete;

    const std::vector<AnsweredBox>& Boxes() const { return m_Boxes; }
    std::vector<QString> Texts() const;

private:
    void AnswerOpenBoxes();

    QMessageBox::StandardButton m_Answer = QMessageBox::NoButton;
    QTimer m_Timer;
    std::vector<AnsweredBox> m_Boxes;
};

// A fake HAL for one test; the test's own reference goes with it.
class FakeHAL {
public:
    explicit FakeHAL(UINT uDocument = 110) : m_pHAL(testing_support::FakeKRNHAL::Create(uDocument)) {}
    ~FakeHAL() { m_pHAL->Release(); }
    FakeHAL(const FakeHAL&) = delete;
    FakeHAL& operator=(const FakeHAL&) = delete;

    testing_support::FakeKRNHAL* operator->() const { return m_pHAL; }
    IDispatch* Dispatch() const { return static_cast<IKRNHAL*>(m_pHAL); }

private:
    testing_support::FakeKRNHAL* m_pHAL;
};

// The module with its protected parts in reach, and the signals it emitted counted.
class ModuleProbe : public NHScannerQTModule {
public:
    ModuleProbe();
    ModuleProbe(int iPageIndex, HWPropChangedCallback pfnChanged = nullptr, void* pUserData = nullptr);

    using CNHScannerQTModuleBase::FetchSupported;
    using CNHScannerQTModuleBase::m_DriversUi;
    using CNHScannerQTModuleBase::m_PendingChanges;
    using CNHScannerQTModuleBase::m_SettingsTimer;
    using CNHScannerQTModuleBase::m_strDeviceKeyPath;
    using CNHScannerQTModuleBase::m_strFriendlyName;
    using CNHScannerQTModuleBase::m_strHWPropsFolder;
    using CNHScannerQTModuleBase::m_strModelKey;

    QWidget* Find(const char* pszName) const { return findChild<QWidget*>(QString::fromLatin1(pszName)); }
    template <class T> T* FindAs(const char* pszName) const {
        return findChild<T*>(QString::fromLatin1(pszName));
    }

    // The module's signal through its host interface, counted.
    int m_iChangedSignals = 0;
    std::vector<std::pair<QString, QString>> m_HelpTopics;

private:
    void CountSignals();
};

// The driver key of the scanner whose HAL class identifier is kHALClsid, with its names.
void SeedScannerKey(std::u16string_view friendlyName = u"Tavro Quillmar 8872 #1",
                    std::u16string_view driverKey = kDriverKey, std::u16string_view clsid = kHALClsid);

// The settings document the fake holds, read by XPath.
std::u16string TextAt(const std::u16string& strDocument, const std::u16string& strXPath);
int CountAt(const std::u16string& strDocument, const std::u16string& strXPath);

} // namespace cfgpanel_tests
