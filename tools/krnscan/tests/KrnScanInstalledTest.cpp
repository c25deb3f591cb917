// The program on a scanner installed in the prefix with its HAL service, as after a real
// installation: a scanner another application holds is waited for (as long as the service takes
// to let go of a client that ended) and then reported, a holder that is killed meanwhile lets the
// program scan, and --direct before the service has run says why the driver will not open the
// scanner.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/DeadClientSweep.h"
#include "testing/platform/AdministratorPins.h"
#include "testing/platform/FreshPrefix.h"
#include "testing/platform/RealTimeWait.h"
#include "testing/platform/ScratchFolder.h"
#include "testing/sim/SimulatorProcess.h"
#include "testing/stack/ProgramRun.h"
#include "testing/stack/ServedScanner.h"

namespace krnscan {
namespace {

constexpr char16_t kInstalledServiceName[] = u"ZH_0000_0";
constexpr auto kInstalledRunLimit = std::chrono::seconds(120);

using test_programs::ProgramRun;

std::string WaitingLine() {
    return "krnscan: the scanner is in use by another application: waiting up to " +
           std::to_string((kDeadClientSweepMs + 1000 + 999) / 1000) + " s for it\n";
}

class KrnScanInstalledTest : public ::testing::Test {
protected:
    testing_support::ScratchFolder m_scratch{"krnscan-installed"};
    void SetUp() override {
        folder = m_scratch.Path();
        prefix = std::make_unique<platform_tests::FreshPrefix>();
        // The program's user administers the prefix, as an installation's owner does.
        testing_support::WriteAdministratorPins(
            testing_support::PinLine("user", ::getuid(), platform::AdministratorKind::Elevated));
        test_halsvc::SwitchOffButtonPolling();
        installation.inproc = KRN_HALINPROC;
        installation.rasterMemory = KRN_RASTERMM;
        ASSERT_TRUE(test_halsvc::ServeSimulatedScanner("8&KRNSCAN&0&1", {"--sheets", "1", "--duplex"},
                                                       &installation, &simulator));
    }
    void TearDown() override {
        test_halsvc::StopService(kInstalledServiceName);
        simulator.reset();
        prefix.reset();
    }

    // A grey duplex job at 100 dpi into its own folder of the test's.
    ProgramRun Scan(const std::string& name, std::vector<std::string> arguments = {}) {
        arguments.insert(arguments.end(),
                         {"--mode", "gray", "--resolution", "100", "--output", (folder / name).string()});
        return test_programs::RunProgram(KRN_KRNSCAN, std::move(arguments), folder, kInstalledRunLimit);
    }

    std::filesystem::path folder;
    std::unique_ptr<platform_tests::FreshPrefix> prefix;
    test_halsvc::Installation installation;
    std::unique_ptr<test_simulator::Simulator> simulator;
};

TEST_F(KrnScanInstalledTest, AScannerInUseIsWaitedForThenReported) {
    struct Case {
        const char* name;
        std::vector<std::string> holding;
        std::string ready;
        // What the program says once it has waited.
        std::string refusal;
    };
    // A client that holds the lock refuses the program's lock; one in the middle of a job (the
    // hopper's one sheet), its open.
    const Case cases[] = {
        {"locked",
         {"0", "hold"},
         "locked",
         "krnscan: cannot lock the scanner: the scanner is in use by another application (error 170)\n"},
        {"scanning",
         {"0", "scan", "1"},
         "scanned ",
         "krnscan: cannot open the scanner " + installation.devicePath +
             ": the scanner is in use by another application\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_simulator::Simulator holder(KRN_HALSVC_CLIENT, c.holding);
        const std::string ready = holder.ReadyLine().value_or("no answer");
        ASSERT_EQ(ready.rfind(c.ready, 0), 0u) << ready;
        const ProgramRun run = Scan(c.name);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, WaitingLine() + c.refusal);
        // No side, and no folder where the open was refused.
        EXPECT_TRUE(!std::filesystem::exists(folder / c.name) || std::filesystem::is_empty(folder / c.name));
        holder.Signal(SIGKILL);
        holder.Wait();
    }
}

// The way a killed scan keeps the next one out until the service has seen its program end.
TEST_F(KrnScanInstalledTest, AHolderKilledWhileTheProgramWaitsLetsItScan) {
    test_simulator::Simulator holder(KRN_HALSVC_CLIENT, {"0", "hold"});
    ASSERT_EQ(holder.ReadyLine(), std::optional<std::string>("locked"));
    const std::filesystem::path errors = folder / "waiting-stderr";
    pid_t pid = -1;
    {
        std::vector<std::string> words = {
            KRN_KRNSCAN, "--mode", "gray", "--resolution", "100", "--output", (folder / "waited").string()};
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, (folder / "waiting-stdout").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
    }
    int status = 0;
    const auto ended = [&] { return ::waitpid(pid, &status, WNOHANG) == pid; };
    bool bEnded = false;
    EXPECT_TRUE(platform_tests::WaitUntil([&] {
        bEnded = bEnded || ended();
        return bEnded || test_programs::ReadAll(errors) == WaitingLine();
    }));
    EXPECT_FALSE(bEnded) << test_programs::ReadAll(errors);
    holder.Signal(SIGKILL);
    if (!bEnded && !platform_tests::WaitUntil(ended)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << test_programs::ReadAll(errors);
    EXPECT_EQ(test_programs::ReadAll(errors), WaitingLine());
    EXPECT_TRUE(std::filesystem::exists(folder / "waited" / "sheet-001-back.png"));
    holder.Wait();
}

TEST_F(KrnScanInstalledTest, DirectBeforeTheServiceRanNamesThePowerEventItLacks) {
    ProgramRun run = Scan("direct-first", {"--direct"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err,
              "krnscan: cannot open the scanner " + installation.devicePath +
                  ": Cannot connect to the scanner. (error 32768); the driver opens no scanner while "
                  "its scanner-power event is not set, which the scanner's HAL service sets while it "
                  "runs and finds the scanner (a scan through the HAL starts the service)\n");
    // As the line says: a scan through the HAL starts the service, and --direct reaches the
    // scanner from then on.
    run = Scan("hal");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(simulator->Ask("load 1 duplex"), std::optional<std::string>("ok"));
    run = Scan("direct-then", {"--direct"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
}

} // namespace
} // namespace krnscan
