// The plug-in host as a person runs it, a process of its own against the installed stack: the
// in-process HAL it creates reaches the HAL service, which drives a simulated scanner. Its pages
// are pictured and filled from the scanner; a refused open, a driver key that is not there and a
// panel file that is missing each end with the host's message and exit code.
#include "testing/platform/AdministratorPins.h"
#include "testing/platform/FreshPrefix.h"
#include "testing/platform/TestFiles.h"
#include "testing/sim/SimulatorProcess.h"
#include "testing/stack/ProgramRun.h"
#include "testing/stack/ServedScanner.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/host_environment.h"
#include "testing/platform/ScratchFolder.h"

namespace pluginhost_tests {
namespace {

constexpr char16_t kServiceName[] = u"ZH_0000_0";
constexpr char kSerial[] = "PLUGIN0042";
// Real time the host may take to open, fill and picture the pages.
constexpr auto kRunLimit = std::chrono::seconds(120);

using test_programs::ProgramRun;
using test_programs::ReadAll;

bool IsPng(const std::filesystem::path& path) {
    const std::string data = ReadAll(path);
    return data.size() > 1000 && data.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
}

ProgramRun RunHost(const std::filesystem::path& folder, std::vector<std::string> arguments) {
    return test_programs::RunProgram(KRN_PLUGINHOST, std::move(arguments), folder, kRunLimit);
}

// The pictures go to the build tree when it may be written, else to the test's own folder.
std::filesystem::path PictureFolder(const std::filesystem::path& fallback) {
    const ::testing::TestInfo* pTest = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path folder = std::filesystem::path(KRN_SCREENSHOT_DIR) / pTest->name();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
    return !ec && ::access(folder.c_str(), W_OK) == 0 ? folder : fallback / "pictures";
}

void ExpectPictures(const std::filesystem::path& pictures, const ProgramRun& run) {
    for (const char* pszPage : {"0-configuration.png", "1-document.png", "2-image.png"}) {
        EXPECT_TRUE(IsPng(pictures / pszPage)) << pszPage;
        EXPECT_NE(run.out.find("screenshot " + (pictures / pszPage).string()), std::string::npos) << pszPage;
    }
}

class PluginProgramRun : public ::testing::Test {
protected:
    void SetUp() override {
        m_pPrefix = std::make_unique<platform_tests::FreshPrefix>();
        // The host's user administers the prefix, as an installation's owner does.
        testing_support::WriteAdministratorPins(
            testing_support::PinLine("user", ::getuid(), platform::AdministratorKind::Elevated));
        test_halsvc::SwitchOffButtonPolling();
        test_halsvc::Installation installation;
        installation.inproc = KRN_HALINPROC;
        installation.rasterMemory = KRN_RASTERMM;
        installation.dataSource = KRN_TWAINDS;
        ASSERT_TRUE(test_halsvc::ServeSimulatedScanner("8&PLUGIN&0&1",
                                                       {"--serial", kSerial, "--sheets", "1", "--duplex"},
                                                       &installation, &m_pSimulator));
        // The panel beside the in-process HAL, where its UI-module face names it.
        std::error_code ec;
        ASSERT_TRUE(std::filesystem::copy_file(KRN_CFGPANEL_DLL, PanelFile(),
                                               std::filesystem::copy_options::overwrite_existing, ec))
            << ec.message();
    }

    void TearDown() override {
        test_halsvc::StopService(kServiceName);
        m_pSimulator.reset();
        m_pPrefix.reset();
    }

    static std::filesystem::path PanelFile() {
        return std::filesystem::path(test_files::Host(test_scanlld::CommonFilesFolder())) / "cfgpanel.dll";
    }

    testing_support::ScratchFolder m_Folder{"pluginhost-test"};
    std::unique_ptr<platform_tests::FreshPrefix> m_pPrefix;
    std::unique_ptr<test_simulator::Simulator> m_pSimulator;
};

TEST_F(PluginProgramRun, PicturesThePagesFilledFromTheScanner) {
    const std::filesystem::path pictures = PictureFolder(m_Folder.Path());
    const ProgramRun run = RunHost(m_Folder.Path(), {"--screenshot", pictures.string(), "--print"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ExpectPictures(pictures, run);
    EXPECT_NE(run.out.find(std::string("configuration m_lblScnrCfgSerNumVal ") + kSerial + "\n"),
              std::string::npos)
        << run.out;
    // The installed data source's version record.
    EXPECT_NE(run.out.find("configuration m_lblScnrCfgTwainVersionVal 1, 0, 0, 7\n"), std::string::npos)
        << run.out;
    for (const char* pszTab :
         {"tab configuration &Configuration\n", "tab document &Document Handling\n", "tab image &Image\n"}) {
        EXPECT_NE(run.out.find(pszTab), std::string::npos) << pszTab << run.out;
    }
    EXPECT_NE(run.out.find("font DejaVu Sans, Bold\n"), std::string::npos) << "the bundled face\n" << run.out;
    EXPECT_EQ(run.err.find("QMetaObject"), std::string::npos) << run.err;
}

TEST_F(PluginProgramRun, EachRefusalEndsWithTheHostsMessageAndExitCode) {
    ProgramRun run =
        RunHost(m_Folder.Path(), {"--driver-key", "0007", "--screenshot", m_Folder.Path().string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("pluginhost: no driver key 0007"), std::string::npos) << run.err;

    // Another client is in the middle of a job: the service answers the host's open with busy
    // (170) until that client unlocks.
    {
        test_simulator::Simulator scanning(KRN_HALSVC_CLIENT, {"0", "scan", "1"});
        ASSERT_EQ(scanning.ReadyLine().value_or("no answer").rfind("scanned ", 0), 0u);
        run = RunHost(m_Folder.Path(), {"--screenshot", m_Folder.Path().string()});
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_NE(run.err.find("the scanner is in use by another application"), std::string::npos) << run.err;
        EXPECT_EQ(scanning.Ask("unlock"), std::optional<std::string>("unlocked"));
    }

    std::error_code ec;
    ASSERT_TRUE(std::filesystem::remove(PanelFile(), ec));
    run = RunHost(m_Folder.Path(), {"--screenshot", m_Folder.Path().string()});
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_NE(
        run.err.find(
            "pluginhost: the panel C:\\Program Files\\Common Files\\Morvaleen\\cfgpanel.dll does not load"),
        std::string::npos)
        << run.err;
}

// The host's environment for one run: each variable as given (null: unset), put back afterwards.
class HostVariables {
public:
    explicit HostVariables(std::vector<std::pair<std::string, const char*>> values) {
        for (const auto& [name, value] : values) {
            m_previous.emplace_back(name, platform::HostVariable(name.c_str()));
            platform::SetHostVariable(name.c_str(), value);
        }
    }
    ~HostVariables() {
        for (const auto& [name, value] : m_previous) {
            platform::SetHostVariable(name.c_str(), value ? value->c_str() : nullptr);
        }
    }
    HostVariables(const HostVariables&) = delete;
    HostVariables& operator=(const HostVariables&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_previous;
};

// The processes whose environment or command line names the text.
std::vector<std::string> ProcessesNaming(const std::string& text) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") == std::string::npos &&
            (ReadAll(entry.path() / "cmdline").find(text) != std::string::npos ||
             ReadAll(entry.path() / "environ").find(text) != std::string::npos)) {
            found.push_back(name + " " + ReadAll(entry.path() / "cmdline"));
        }
    }
    return found;
}

// What a person gets wrong before the host has anything to show: one line (and the usage line
// after a bad command line) and its exit code, and nothing started or written, also by --simulate.
TEST(PluginHostMistakes, EachIsOneLineAndItsExitCodeWithNothingStartedOrWritten) {
    testing_support::ScratchFolder folder{"pluginhost-test"};
    const std::filesystem::path base = folder.Path();
    const std::filesystem::path empty = base / "empty";
    const std::filesystem::path file = base / "file";
    const std::filesystem::path temporary = base / "tmp";
    const std::filesystem::path pictures = base / "pictures";
    std::filesystem::create_directories(empty);
    std::filesystem::create_directories(temporary);
    std::ofstream(file) << "not a folder";
    const std::string usage =
        "usage: pluginhost [--simulate] [--driver-key <instance>] [--screenshot <folder>] [--print]\n";
    const std::string noScanner =
        "pluginhost: no scanner with a HAL service and an in-process HAL is installed\n";
    struct Case {
        const char* name;
        std::filesystem::path prefix;
        std::vector<std::string> arguments;
        int exitCode;
        std::string told;
        bool withoutDisplay = false;
        bool withoutTemporary = false;
    };
    const std::filesystem::path noTemporary = base / "no-tmp";
    const Case cases[] = {
        {"missing prefix", base / "missing", {"--screenshot", pictures.string()}, 1, noScanner},
        {"empty prefix", empty, {"--screenshot", pictures.string()}, 1, noScanner},
        {"file as the prefix",
         file,
         {"--screenshot", pictures.string()},
         1,
         "pluginhost: the registry " + (file / "registry.db").string() +
             " cannot be opened: unable to open database file\n"},
        {"driver key not there",
         empty,
         {"--driver-key", "0007", "--screenshot", pictures.string()},
         1,
         "pluginhost: no driver key 0007 names a HAL service and an in-process HAL\n"},
        {"picture folder under a file",
         empty,
         {"--simulate", "--screenshot", (file / "x").string()},
         2,
         "pluginhost: cannot make the folder " + (file / "x").string() + ": Not a directory\n"},
        {"file as the picture folder",
         empty,
         {"--simulate", "--screenshot", file.string()},
         2,
         "pluginhost: cannot make the folder " + file.string() + ": Not a directory\n"},
        {"picture folder not given",
         empty,
         {"--simulate", "--screenshot"},
         2,
         "pluginhost: unknown or incomplete option --screenshot\n" + usage},
        {"empty picture folder",
         empty,
         {"--simulate", "--screenshot", ""},
         2,
         "pluginhost: unknown or incomplete option --screenshot\n" + usage},
        {"empty driver key",
         empty,
         {"--simulate", "--driver-key", ""},
         2,
         "pluginhost: unknown or incomplete option --driver-key\n" + usage},
        {"unknown option",
         empty,
         {"--simulate", "--screenshots", pictures.string()},
         2,
         "pluginhost: unknown or incomplete option --screenshots\n" + usage},
        {"no display",
         empty,
         {"--simulate"},
         2,
         "pluginhost: no display: give --screenshot <folder> for pictures of the pages\n" + usage,
         true},
        // The picture folder is made first and goes again with the failed run.
        {"no temporary folder for --simulate's prefix",
         empty,
         {"--simulate", "--screenshot", pictures.string()},
         1,
         "pluginhost: no temporary folder for the prefix: TMPDIR names \"" + noTemporary.string() +
             "\": No such file or directory\n",
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char* pszNone = nullptr;
        const char* pszDisplay = c.withoutDisplay ? pszNone : std::getenv("DISPLAY");
        const char* pszPlatform = c.withoutDisplay ? pszNone : std::getenv("QT_QPA_PLATFORM");
        const char* pszWayland = c.withoutDisplay ? pszNone : std::getenv("WAYLAND_DISPLAY");
        ProgramRun run;
        {
            const HostVariables variables(
                {{"KRN_PREFIX", c.prefix.c_str()},
                 {"TMPDIR", c.withoutTemporary ? noTemporary.c_str() : temporary.c_str()},
                 {"DISPLAY", pszDisplay},
                 {"QT_QPA_PLATFORM", pszPlatform},
                 {"WAYLAND_DISPLAY", pszWayland}});
            run = RunHost(base, c.arguments);
        }
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.err, c.told);
        EXPECT_EQ(run.out, "");
        // No picture folder, no simulated scanner's prefix, nothing in the prefix but the
        // platform's own files, and no process of the host's left.
        EXPECT_FALSE(std::filesystem::exists(pictures));
        EXPECT_TRUE(std::filesystem::is_empty(temporary));
        EXPECT_FALSE(std::filesystem::exists(c.prefix / "qt-runtime"));
        EXPECT_EQ(ProcessesNaming(c.prefix.string()), std::vector<std::string>());
        EXPECT_EQ(ProcessesNaming(temporary.string()), std::vector<std::string>());
    }
    EXPECT_EQ(ReadAll(file), "not a folder");
}

// The way a person sees the panel: a simulated scanner and the stack in the host's own prefix.
TEST(PluginHostSimulated, SetsUpItsOwnStackAndPicturesThePages) {
    testing_support::ScratchFolder folder{"pluginhost-test"};
    const std::filesystem::path pictures = PictureFolder(folder.Path());
    const ProgramRun run = RunHost(folder.Path(), {"--simulate", "--screenshot", pictures.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ExpectPictures(pictures, run);
}

} // namespace
} // namespace pluginhost_tests
