// Lifetimes around the diagnostics thread: a module unloaded while its configuration changes, the
// emitter's references over stops and starts, and sinks stopped while other threads log and trace.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "DiagSinkTestSupport.h"
#include "support/log/FuncTrace.h"
#include "support/log/LogClient.h"
#include "support/log/LogLine.h"

namespace diagsink_tests {
namespace {

using StartProc = void (*)(const WCHAR*, const WCHAR*);
using StopProc = void (*)();
using BusyStartProc = void (*)(int);

// A copy of its own: another test pins its module file.
constexpr char16_t kCyclingModulePath[] = u"C:\\Program Files\\Morvaleen\\Test\\diagsinkcycles.dll";
constexpr char16_t kModuleSection[] = u"Morvaleen\\ModOwn";
constexpr char16_t kModuleLevels[] = u"Morvaleen\\ModOwn\\Levels";

std::u16string Number(int value) {
    return platform::Utf8ToUtf16(std::to_string(value));
}

// Writes the module's levels over and over, so that configuration loads keep running: each write
// once the server has noticed the one before. The cycles below spread the unloads over the
// sinks' work by the changes they let arrive.
class ConfigChurn {
public:
    explicit ConfigChurn(const std::u16string& levels) {
        m_thread = std::thread([this, levels] {
            for (int i = 0; !m_done.load(); ++i) {
                const LONG before = ServerChangesNoticed();
                WriteConfig(levels, u"C" + Number(i % 100), i % 2 == 0 ? u"4" : u"5");
                WaitUntilChangeNoticed(before, m_done);
            }
        });
    }
    ~ConfigChurn() {
        m_done = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// The module's listed components; many make each configuration load take a while.
void ListModuleComponents(int nExtra) {
    std::u16string components = u"Busy;Busy.Data";
    for (int i = 0; i < nExtra; ++i) {
        components += u";C" + Number(i);
    }
    WriteConfig(kModuleSection, diagconfig::kComponentsKey, components.c_str());
    WriteConfig(kModuleLevels, u"Busy", u"4");
    WriteConfig(kModuleLevels, u"Busy.Data", u"4");
}

TEST_F(DiagSinkTest, AModuleUnloadedWhileItsConfigurationChanges) {
    ASSERT_TRUE(InstallFile(KRN_DIAGSINK_MODULE, kCyclingModulePath));
    ListModuleComponents(50);
    ConfigChurn churn(kModuleLevels);
    for (int cycle = 0; cycle < 40; ++cycle) {
        HMODULE module = LoadLibraryW(kCyclingModulePath);
        ASSERT_NE(module, nullptr);
        auto* start = reinterpret_cast<StartProc>(GetProcAddress(module, "ModuleStartDiagSink"));
        ASSERT_NE(start, nullptr);
        const LONG before = ServerChangesNoticed();
        start(kCompany, u"ModOwn");
        // Unload with its sink still running: at once, or once a change has begun to reach the
        // sink (its load is under way then, most of the time).
        if (cycle % 2 == 1) {
            WaitUntil([&] { return ServerChangesNoticed() > before; }, kNoticeLimit);
        }
        ASSERT_TRUE(FreeLibrary(module));
        ASSERT_EQ(GetModuleHandleW(kCyclingModulePath), nullptr) << "cycle " << cycle;
    }
    EXPECT_TRUE(WaitUntil([] { return ServerLocks() == 0; }));
}

TEST_F(DiagSinkTest, StopsAndStartsKeepOneReferenceToTheEmitter) {
    const std::u16string path = EmitterPath(u"orvemit-cycles.dll");
    ASSERT_TRUE(InstallFile(KRN_EMITTER_MODULE, path));
    SetEmitter(path);
    for (int cycle = 0; cycle < 5; ++cycle) {
        StartDiagSink(kCompany, kModule);
        ASSERT_NE(PublishedLog(), nullptr);
        StopDiagSink();
    }
    // The library stays loaded after the stop, with one reference.
    HMODULE emitter = GetModuleHandleW(path.c_str());
    ASSERT_NE(emitter, nullptr);
    ASSERT_TRUE(FreeLibrary(emitter));
    EXPECT_EQ(GetModuleHandleW(path.c_str()), nullptr) << "more than one reference";
    // The reference taken away is given back; no later test loads this copy.
    if (GetModuleHandleW(path.c_str()) == nullptr) {
        EXPECT_NE(LoadLibraryW(path.c_str()), nullptr);
    }
}

class CTracedClient : public CLogClient {
public:
    CTracedClient() : CLogClient(u"USB Device") {}

    void TracedWork() {
        CFuncTraceHolder trace(BeginFuncTrace(*this, u"CTracedClient::TracedWork"));
        if (trace && IsTracingData(*this)) {
            trace->SetReturnHResult(&m_hr, u"round %d", ++m_nRound);
        }
        KRN_LOG_INFO(*this, u"working");
    }

private:
    HRESULT m_hr = S_OK;
    int m_nRound = 0;
};

// The sinks of this process and of a module stopped and started, and the module unloaded, while
// threads of both log and trace and the configuration changes.
TEST_F(DiagSinkTest, SinksStopAndModulesUnloadWhileOtherThreadsLogAndTrace) {
    ASSERT_TRUE(InstallFile(KRN_DIAGSINK_MODULE, kCyclingModulePath));
    ListModuleComponents(0);
    ConfigChurn churn(kLevels);
    std::atomic<bool> done{false};
    std::vector<std::thread> workers;
    for (int n = 0; n < 3; ++n) {
        workers.emplace_back([&done] {
            CTracedClient client;
            while (!done.load()) {
                client.TracedWork();
            }
        });
    }
    for (int round = 0; round < 8; ++round) {
        HMODULE module = LoadLibraryW(kCyclingModulePath);
        ASSERT_NE(module, nullptr);
        auto* start = reinterpret_cast<StartProc>(GetProcAddress(module, "ModuleStartDiagSink"));
        auto* stop = reinterpret_cast<StopProc>(GetProcAddress(module, "ModuleStopDiagSink"));
        auto* busyStart = reinterpret_cast<BusyStartProc>(GetProcAddress(module, "ModuleStartBusyThreads"));
        auto* busyStop = reinterpret_cast<StopProc>(GetProcAddress(module, "ModuleStopBusyThreads"));
        ASSERT_TRUE(start && stop && busyStart && busyStop);
        busyStart(2);
        for (int i = 0; i < 8; ++i) {
            const LONG before = ServerChangesNoticed();
            StartDiagSink(kCompany, kModule);
            start(kCompany, u"ModOwn");
            // Varies how long the sinks run before they stop: at once, after a yield, or once a
            // change has begun to reach them.
            if (i % 3 == 1) {
                std::this_thread::yield();
            } else if (i % 3 == 2) {
                WaitUntil([&] { return ServerChangesNoticed() > before; }, kNoticeLimit);
            }
            StopDiagSink();
            stop();
        }
        start(kCompany, u"ModOwn");
        busyStop();
        ASSERT_TRUE(FreeLibrary(module)) << "unloaded with its sink running";
    }
    done = true;
    for (std::thread& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(PublishedLog(), nullptr);
    EXPECT_TRUE(WaitUntil([] { return ServerLocks() == 0; }));
}

} // namespace
} // namespace diagsink_tests
