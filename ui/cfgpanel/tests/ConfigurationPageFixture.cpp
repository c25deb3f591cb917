// ConfigPageTest: the setup of a configuration page test, its screenshot and cleanup, and the
// module attached to a fake HAL; and the documents and administrator kind that a case changes.
#include "ConfigurationPageFixture.h"

#include <cstdio>
#include <vector>

#include "platform/kernel32/profile.h"
#include "support/utilities/Folders.h"
#include "support/xmlstore/MSXML6StoreSTL.h"
#include "testing/platform/TestFiles.h"

namespace cfgpanel_tests {

namespace {

// Prepares what the configuration page cases run on: edited documents, the administrator kind, and
// a module attached to a fake HAL. The document functions take and return whole documents as text;
// InfoWith builds one from a fixed table, and the others load the given text into a fresh store,
// so one result can be passed on to the next. SetUp seeds the driver key, the ini file and the
// static flags before a test calls Attach. TearDown needs the module still alive for its
// screenshot, and only then destroys it and clears what was left on disk.
struct InfoElement {
    const char16_t* pszName;
    const char16_t* pszText;
};

constexpr InfoElement kInfo[] = {
    {u"SerialNumber", u"QL88720001"},
    {u"FirmwareVersion", u"1.20"},
    {u"DriverVersion", u"1, 0, 0, 1"},
    {u"TWAINDSVersion", u"1, 0, 0, 7"},
    {u"PowerSaveTimeout", u"15"},
    {u"PowerOffTimeout", u"45"},
    {u"ClearRollerScanCount", u"120"},
    {u"RollerScanCount", u"4200"},
    {u"ADFCount", u"9876"},
    {u"ClearRollerScanWarning", u"300"},
    {u"RollerScanWarning", u"200000"},
    {u"DefaultFirmwareVersion", u"1.20"},
    {u"ScannerMemory", u"64"},
};

} // namespace

// The table gives the order and the set of elements: a change whose name is not in it has no
// effect. With {u"ADFCount", u"5"} the result differs only in <ADFCount>5</ADFCount>. Texts are
// inserted as they stand, so markup characters must come already escaped.
std::u16string InfoWith(std::initializer_list<std::pair<const char16_t*, const char16_t*>> changes) {
    std::u16string strInfo = u"<KRNScanner>";
    for (const InfoElement& element : kInfo) {
        const char16_t* pszText = element.pszText;
        // The search does not stop at a match, so when a name is given twice the last text wins.
        for (const auto& [pszName, pszChanged] : changes) {
            if (std::u16string_view(pszName) == element.pszName) {
                pszText = pszChanged;
            }
        }
        // An empty text still writes an element with nothing in it; only null drops it.
        if (pszText != nullptr) {
            strInfo +=
                u"<" + std::u16string(element.pszName) + u">" + pszText + u"</" + element.pszName + u">";
        }
    }
    return strInfo + u"</KRNScanner>";
}

std::u16string WithAttributes(const std::u16string& strDocument, const std::u16string& strXPath,
                              std::initializer_list<std::pair<const char16_t*, const char16_t*>> attributes) {
    MSXML6StoreSTL store;
    std::u16string strEdited;
    // The chain stops at its first failure, and the message names the path, narrowed character by
    // character, which suits ASCII paths. An EXPECT does not leave the function, so the caller
    // still gets a document back.
    EXPECT_TRUE(store.LoadXML(strDocument.c_str()) && store.GoRoot() && store.SelectNode(strXPath.c_str()))
        << std::string(strXPath.begin(), strXPath.end());
    for (const auto& [pszName, pszValue] : attributes) {
        EXPECT_TRUE(store.SetAttribute(pszName, pszValue));
    }
    EXPECT_TRUE(store.GetDocumentXML(strEdited));
    return strEdited;
}

std::u16string WithoutAttribute(const std::u16string& strDocument, const std::u16string& strXPath,
                                const char16_t* pszName) {
    MSXML6StoreSTL store;
    std::u16string strEdited;
    EXPECT_TRUE(store.LoadXML(strDocument.c_str()) && store.GoRoot() && store.SelectNode(strXPath.c_str()) &&
                store.RemoveAttribute(pszName));
    EXPECT_TRUE(store.GetDocumentXML(strEdited));
    return strEdited;
}

std::u16string WithUnitsAndWIA(const std::u16string& strDocument, const char16_t* pszUnits) {
    MSXML6StoreSTL store;
    EXPECT_TRUE(store.LoadXML(strDocument.c_str()) && store.GoRoot());
    // The mark is taken off FALSE as well as put on TRUE, so that the item does not end up with
    // two current values.
    EXPECT_TRUE(store.SelectNode(u"/Scanner/WIA/Enum/Value[.='FALSE']") &&
                store.SetAttribute(u"IsCurrent", u"false"));
    EXPECT_TRUE(store.SelectNode(u"/Scanner/WIA/Enum/Value[.='TRUE']") &&
                store.SetAttribute(u"IsCurrent", u"true"));
    // The store still stands on the WIA value here, so it goes back to the root first. The calls
    // rely on each AddElement stepping into the element it adds, which nests UiUnits, Enum and
    // Value.
    EXPECT_TRUE(store.GoRoot() && store.AddElement(u"UiUnits") && store.AddElement(u"Enum") &&
                store.AddElement(u"Value") && store.SetText(pszUnits) &&
                store.SetAttribute(u"IsCurrent", u"true"));
    std::u16string strEdited;
    EXPECT_TRUE(store.GetDocumentXML(strEdited));
    return strEdited;
}

// The user's line is Elevated whatever the argument; only the line for this process id carries the
// kind.
void PinAdministratorKind(platform::AdministratorKind kind) {
    using platform::AdministratorKind;
    testing_support::WriteAdministratorPins(
        testing_support::PinLine("user", ::getuid(), AdministratorKind::Elevated) +
        testing_support::PinLine("process", static_cast<unsigned long>(::getpid()), kind));
}

// The callback in Attach captures nothing and gets a null context, so it can only count in a
// static. SetUp zeroes it, because it outlives each test.
int ConfigPageTest::s_iChangedCallbacks = 0;

void ConfigPageTest::SetUp() {
    PanelApplication();
    PinAdministratorKind(platform::AdministratorKind::Elevated);
    SeedScannerKey();
    // The model's folder, where HWProps.ini lives, as the installation leaves it.
    std::u16string strModelFolder;
    ASSERT_TRUE(GetProgramFilesFolder(u"QL8872", strModelFolder));
    // The folder has to exist before the next write: the profile call creates a missing file but
    // not a missing folder.
    test_files::MakeFolder(strModelFolder);
    ASSERT_TRUE(WritePrivateProfileStringW(u"TWAIN", u"MaintenanceWarning", u"1",
                                           (strModelFolder + u"HWProps.ini").c_str()));
    s_iChangedCallbacks = 0;
    // These flags belong to the process, not to a module, so a value left by one test would
    // otherwise reach the next.
    ConfigPageProbe::s_bReminderPending = true;
    ConfigPageProbe::s_bFirmwareUpdateRunning = false;
}

void ConfigPageTest::TearDown() {
    // A test that never attached a module, or never had the form built, leaves no screenshot.
    if (m_pModule != nullptr && m_pModule->IsConfigFormBuilt()) {
        const ::testing::TestInfo* pTest = ::testing::UnitTest::GetInstance()->current_test_info();
        QWidget* pPage = m_pModule->getCfgPanelUI(0)->parentWidget();
        // Names of parameterized tests contain slashes, which a file path would take for folders:
        // Case/0 becomes Case_0.
        SaveScreenshot(
            pPage, QStringLiteral("ConfigPage_%1_%2")
                       .arg(QString::fromLatin1(pTest->test_suite_name()),
                            QString::fromLatin1(pTest->name()).replace(QLatin1Char('/'), QLatin1Char('_'))));
    }
    m_pModule.reset();
    PinAdministratorKind(platform::AdministratorKind::Elevated);
    // The Scan Minder some tests install and the switches they store are no other test's.
    std::u16string strFolder;
    if (GetProgramFilesX86Folder(u"ScanMinder", strFolder)) {
        std::remove(test_files::Host(strFolder + u"ScanMinder.exe").c_str());
    }
    if (GetProgramFilesFolder(u"QL8872", strFolder)) {
        std::remove(test_files::Host(strFolder + u"HWProps.ini").c_str());
    }
}

// A negative index uses the constructor without a callback, so s_iChangedCallbacks stays at 0 in
// plug-in mode. The reference returned is good until the next Attach or TearDown; a second Attach
// builds the new module before the old one is destroyed.
ConfigPageProbe& ConfigPageTest::Attach(FakeHAL& hal, int iPageIndex) {
    if (iPageIndex < 0) {
        m_pModule = std::make_unique<ConfigPageProbe>();
    } else {
        m_pModule = std::make_unique<ConfigPageProbe>(
            iPageIndex, [](void*, int) { ++s_iChangedCallbacks; }, nullptr);
    }
    QString strGuid = QString::fromStdU16String(kHALClsid);
    m_pModule->setGuid(strGuid);
    m_pModule->setModule_Instance(hal.Dispatch());
    return *m_pModule;
}

} // namespace cfgpanel_tests
