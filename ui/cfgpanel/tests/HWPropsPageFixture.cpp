// HWPropsPageTest: the setup and cleanup of a page test with its screenshot, the page opened, the
// ini file written and read, and the profile folder with its presets.
#include "HWPropsPageFixture.h"
#include "platform/advapi32/user_names.h"
#include "platform/core/prefix.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <QCoreApplication>

#include "support/utilities/Folders.h"
#include "testing/platform/TestFiles.h"

namespace cfgpanel_tests {

namespace {

using platform::AdministratorKind;

// Two pins are written: the user's, keyed by uid, is Elevated whatever the argument says, and the
// process's, keyed by pid, carries the requested kind. A Standard page therefore runs with an
// Elevated user pin.
void PinKind(AdministratorKind kind) {
    testing_support::WriteAdministratorPins(
        testing_support::PinLine("user", ::getuid(), AdministratorKind::Elevated) +
        testing_support::PinLine("process", static_cast<unsigned long>(::getpid()), kind));
}

// The adjacent literals join into one document: a source holding an image source whose stream list
// has a single item.
constexpr char kPreset[] =
    "<Scanner><DocumentSources><List><Item Name=\"DocumentSource\"><ImageSources><List>"
    "<Item Name=\"ImageSource\"><Streams><List><Item Name=\"Stream\"/></List></Streams></Item>"
    "</List></ImageSources></Item></List></DocumentSources></Scanner>";

} // namespace

// Static so that the captureless callback in Open can count without a fixture pointer. It outlives
// each test, so SetUp has to zero it.
int HWPropsPageTest::s_iChangedCallbacks = 0;

// Leaves the model folder present but without an ini file, so a test that writes none sees the
// defaults. If the folder assertion fails, GoogleTest skips the test body but still runs TearDown.
void HWPropsPageTest::SetUp() {
    PanelApplication();
    PinKind(AdministratorKind::Elevated);
    SeedScannerKey();
    std::u16string strModelFolder;
    ASSERT_TRUE(GetProgramFilesFolder(u"QL8872", strModelFolder));
    test_files::MakeFolder(strModelFolder);
    std::filesystem::remove(test_files::Host(IniPath()));
    s_iChangedCallbacks = 0;
}

// The picture is taken while the module still exists; a test that never called Open has none. The
// file name joins suite and test, as in HWIPPage_ApplyWritesNothingForAPageOnlyOpened.
void HWPropsPageTest::TearDown() {
    if (m_pModule != nullptr) {
        const ::testing::TestInfo* pTest = ::testing::UnitTest::GetInstance()->current_test_info();
        // The hardware image-processing form has no layout of its own: without a host around it,
        // the module would take Qt's smallest window size, so its container is shown.
        QWidget* pPage = m_pModule->IsHWIPFormBuilt() ? m_pModule->Find("layoutWidget") : m_pModule.get();
        SaveScreenshot(pPage, QStringLiteral("%1_%2").arg(QString::fromLatin1(pTest->test_suite_name()),
                                                          QString::fromLatin1(pTest->name())));
    }
    std::filesystem::remove_all(ProfileFolder());
    m_pModule.reset();
    // The pid is the same for the next test in this program, so a Filtered or Standard pin must
    // not stay behind.
    PinKind(AdministratorKind::Elevated);
    std::filesystem::remove(test_files::Host(IniPath()));
}

// The order matters: the user kind is pinned before the module is constructed, and the version
// flag, GUID and HAL are set before InitControls fills the page. A second Open in one test
// replaces the module, which ends the life of the reference returned earlier.
HWPropsPageProbe& HWPropsPageTest::Open(int iPageIndex, FakeHAL* pHAL, const PageOptions& options) {
    PinKind(options.kind);
    m_pModule = std::make_unique<HWPropsPageProbe>(
        iPageIndex, options.bCallback ? [](void*, int) { ++s_iChangedCallbacks; } : HWPropChangedCallback{},
        nullptr);
    m_pModule->m_iVista = options.iVista;
    QString strGuid = QString::fromStdU16String(kHALClsid);
    m_pModule->setGuid(strGuid);
    m_pModule->setModule_Instance(pHAL != nullptr ? pHAL->Dispatch() : nullptr);
    m_pModule->InitControls();
    return *m_pModule;
}

// The file name is appended directly, so the folder must already end in a separator.
std::u16string HWPropsPageTest::IniPath() {
    std::u16string strModelFolder;
    GetProgramFilesFolder(u"QL8872", strModelFolder);
    return strModelFolder + u"HWProps.ini";
}

void HWPropsPageTest::WriteIni(const std::string& strText) {
    test_files::Write(IniPath(), strText);
}

std::string HWPropsPageTest::IniText() {
    return test_files::Read(IniPath());
}

// Section headers and blank lines are dropped and file order is kept: "[TWAIN]\r\nHWIP_IE=7\r\n"
// gives the one entry "HWIP_IE=7". A comment line containing "=" would be kept as well.
std::vector<std::string> HWPropsPageTest::IniLines() {
    std::vector<std::string> lines;
    std::istringstream in(IniText());
    for (std::string strLine; std::getline(in, strLine);) {
        // The empty check comes first because back() on an empty string is undefined.
        if (!strLine.empty() && strLine.back() == '\r') {
            strLine.pop_back();
        }
        if (strLine.find('=') != std::string::npos) {
            lines.push_back(strLine);
        }
    }
    return lines;
}

// The result is already a host path, so callers hand it straight to std::filesystem, whereas
// IniPath has to go through test_files::Host.
std::string HWPropsPageTest::ProfileFolder() {
    // The user's local application data in the prefix, then the test program's name.
    return platform::ToHostPath(u"C:\\Users\\" + platform::EffectiveUserName() + u"\\AppData\\Local\\" +
                                QCoreApplication::applicationName().toStdU16String() +
                                u"\\Morvaleen\\TWAIN\\QL8872");
}

void HWPropsPageTest::AddPreset(const std::string& strFileName) {
    AddProfileFile(strFileName, kPreset);
}

void HWPropsPageTest::AddProfileFile(const std::string& strFileName, const std::string& strBytes) {
    const std::string strFolder = ProfileFolder();
    std::filesystem::create_directories(strFolder);
    // Binary mode keeps the bytes as given. The temporary stream closes at the end of the
    // statement, so the file is complete when the method returns.
    std::ofstream(strFolder + "/" + strFileName, std::ios::binary) << strBytes;
}

} // namespace cfgpanel_tests
