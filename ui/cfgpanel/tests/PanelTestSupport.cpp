// MessageBoxAnswerer: the open message boxes answered on a timer; ModuleProbe's signal counts, the
// seeded scanner key, a document's text and node count at a path, and the leak checker told of
// Fontconfig's caches.
#include "PanelTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include "support/xmlstore/MSXML6StoreSTL.h"

namespace cfgpanel_tests {

// Lets tests run the panel without a person and look at what it did. A timer answers message boxes
// from inside their own modal loops, a probe module counts the signals it emits, a seeded registry
// key describes the scanner, and XPath helpers read a document's text and node counts. The
// answering needs a running Qt event loop.
MessageBoxAnswerer::MessageBoxAnswerer(QMessageBox::StandardButton answer) : MessageBoxAnswerer() {
    m_Answer = answer;
}

MessageBoxAnswerer::MessageBoxAnswerer() {
    m_Timer.setInterval(0);
    QObject::connect(&m_Timer, &QTimer::timeout, [this] { AnswerOpenBoxes(); });
    // The delegating constructor sets m_Answer only after this start. That is in time, because a
    // timeout is delivered no earlier than the event loop's next turn.
    m_Timer.start();
}

MessageBoxAnswerer::~MessageBoxAnswerer() {
    m_Timer.stop();
}

void MessageBoxAnswerer::AnswerOpenBoxes() {
    for (QWidget* pWidget : QApplication::topLevelWidgets()) {
        auto* pBox = qobject_cast<QMessageBox*>(pWidget);
        // The top-level widgets include hidden ones, and a box not on show must not be recorded as
        // answered.
        if (pBox == nullptr || !pBox->isVisible()) {
            continue;
        }
        // The texts are copied before the answer, since answering ends the box's loop and its
        // owner may then destroy it.
        m_Boxes.push_back(
            AnsweredBox{pBox->windowTitle(), pBox->text(), pBox->informativeText(), pBox->icon()});
        // No button is found when no answer was given, or when this box lacks the one asked for;
        // both cases fall to done().
        if (QAbstractButton* pAnswer = pBox->button(m_Answer)) {
            pAnswer->click();
        } else {
            pBox->done(QMessageBox::Ok);
        }
    }
}

std::vector<QString> MessageBoxAnswerer::Texts() const {
    std::vector<QString> texts;
    for (const AnsweredBox& box : m_Boxes) {
        texts.push_back(box.strText);
    }
    return texts;
}

ModuleProbe::ModuleProbe() {
    CountSignals();
}

ModuleProbe::ModuleProbe(int iPageIndex, HWPropChangedCallback pfnChanged, void* pUserData)
    : NHScannerQTModule(nullptr, nullptr, pUserData, iPageIndex, pfnChanged) {
    CountSignals();
}

void ModuleProbe::CountSignals() {
    QObject::connect(this, &CNHScannerQTModuleBase::moduleSettingsHaveChanged, this,
                     [this](QObject*) { ++m_iChangedSignals; });
    QObject::connect(this, &CNHScannerQTModuleBase::invokeGlobalHelpTopic, this,
                     [this](const QString& strFile, const QString& strTopic) {
                         m_HelpTopics.emplace_back(strFile, strTopic);
                     });
}

void SeedScannerKey(std::u16string_view friendlyName, std::u16string_view driverKey,
                    std::u16string_view clsid) {
    testing_support::SeedDriverKey(
        driverKey, u"\\\\?\\usb#vid_f2c4&pid_01b3#5&1a2b3c4d&0&2#{6bdd1fc6-810f-11d0-bec7-08002be2092f}");
    const std::u16string key = testing_support::DriverKeyPath(driverKey);
    testing_support::SeedString(HKEY_LOCAL_MACHINE, key, u"HAL_CLSID", clsid);
    testing_support::SeedString(HKEY_LOCAL_MACHINE, key, u"FriendlyName", friendlyName);
    testing_support::SeedString(HKEY_LOCAL_MACHINE, key, u"FIRMWARE_UPDATER", u"fwloader.exe");
}

namespace {

bool Select(MSXML6StoreSTL& store, const std::u16string& strDocument, const std::u16string& strXPath) {
    return store.LoadXML(strDocument.c_str()) && store.GoRoot() && store.SelectNode(strXPath.c_str());
}

} // namespace

std::u16string TextAt(const std::u16string& strDocument, const std::u16string& strXPath) {
    MSXML6StoreSTL store;
    // Sets a missing node, or a document that does not load, apart from a node whose text is
    // empty.
    std::u16string strText = u"<none>";
    if (Select(store, strDocument, strXPath)) {
        store.GetText(strText);
    }
    return strText;
}

int CountAt(const std::u16string& strDocument, const std::u16string& strXPath) {
    MSXML6StoreSTL store;
    if (!Select(store, strDocument, strXPath)) {
        return 0;
    }
    // Select already stands on the first match, so counting starts at 1: three matches give two
    // successful moves, 1 + 2 = 3.
    int iCount = 1;
    while (store.GoNextMatch()) {
        ++iCount;
    }
    return iCount;
}

} // namespace cfgpanel_tests

// Fontconfig, under Qt's font database, keeps caches it never frees; they are not the panel's.
extern "C" const char* __lsan_default_suppressions() {
    // The leak checker finds this hook by its name, so it needs C linkage.
    return "leak:libfontconfig.so\n";
}
