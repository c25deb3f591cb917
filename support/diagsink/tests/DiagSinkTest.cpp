// The diagnostics sink end to end: the stand-in server's levels and emitter, lines in the
// emitter's file, changes of the configuration file followed while the module runs.
#include <atomic>
#include <thread>

#include "DiagSinkTestSupport.h"
#include "support/diagsink/DiagSink.h"
#include "support/log/LogClient.h"
#include "support/log/LogLine.h"

namespace diagsink_tests {
namespace {

class CUsbDeviceClient : public CLogClient {
public:
    CUsbDeviceClient() : CLogClient(u"USB Device") {}

    void Info(const WCHAR* pszText) { KRN_LOG_INFO(*this, u"%s", pszText); }
    void Warn(const WCHAR* pszText) { KRN_LOG_WARN(*this, u"%s", pszText); }
    void DataInfo(const WCHAR* pszText) { KRN_LOG_DATA_INFO(*this, u"%s", pszText); }
};

const EmittedLine* Find(const std::vector<EmittedLine>& lines, const std::u16string& text) {
    for (const EmittedLine& line : lines) {
        if (line.text == text) {
            return &line;
        }
    }
    return nullptr;
}

TEST_F(DiagSinkTest, ClassLinesReachTheEmitterUnderModuleDotFeature) {
    StartDiagSink(kCompany, kModule);
    ASSERT_NE(dynamic_cast<_OrvDiagSink*>(PublishedLog()), nullptr);

    CUsbDeviceClient client;
    client.Info(u"info line");
    client.Warn(u"warn line"); // level 5 has no warning bit
    client.DataInfo(u"data line");

    const std::vector<EmittedLine> lines = ReadEmitted(u"orvemit");
    const EmittedLine* info = Find(lines, u"info line");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->source, u"QL8872.USB Device");
    EXPECT_EQ(info->company, u"Morvaleen");
    EXPECT_EQ(info->lClass, 4);
    EXPECT_EQ(info->pid, GetCurrentProcessId());
    EXPECT_EQ(info->tid, GetCurrentThreadId());
    EXPECT_EQ(info->stamp.size(), 23u);
    const EmittedLine* data = Find(lines, u"data line");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->source, u"QL8872.USB Device.Data");
    EXPECT_EQ(Find(lines, u"warn line"), nullptr);
}

TEST_F(DiagSinkTest, RegistrationAsksTheServerAndOverwritesALoadedLevel) {
    WriteConfig(kSection, diagconfig::kDefaultLevelKey, u"2");
    StartDiagSink(kCompany, kModule);
    CLogInterface* log = PublishedLog();
    ASSERT_NE(log, nullptr);
    // Loaded at connection: the listed components only.
    EXPECT_EQ(log->LookupFeature(u"USB Device")->load(), 5u);
    EXPECT_EQ(log->LookupFeature(u"Not Listed")->load(), kUntouched);
    // Registration asks the server, which answers the module's default for a feature of no level.
    EXPECT_EQ(log->RegisterFeature(u"Not Listed")->load(), 2u);
    WriteConfig(kLevels, u"USB Device", u"1");
    EXPECT_EQ(log->RegisterFeature(u"USB Device")->load(), 1u);
}

TEST_F(DiagSinkTest, ALevelChangedInTheFileTakesEffectWithoutRestart) {
    WriteConfig(kLevels, u"USB Device", u"0");
    StartDiagSink(kCompany, kModule);
    CUsbDeviceClient client;
    client.Info(u"before the change");

    WriteConfig(kLevels, u"USB Device", u"4");
    ASSERT_TRUE(WaitUntil([&] { return (client._getFeatureFlag() & LogEntryInfo) != 0; }));
    client.Info(u"after the change");

    const std::vector<EmittedLine> lines = ReadEmitted(u"orvemit");
    EXPECT_FALSE(HasText(lines, u"before the change"));
    EXPECT_TRUE(HasText(lines, u"after the change"));
}

TEST_F(DiagSinkTest, EmitterSwitchesFollowTheServerWithoutRestart) {
    StartDiagSink(kCompany, kModule);
    ASSERT_TRUE(LinesReach(u"orvemit", u"first emitter"));

    // A library without Emit: lines stop.
    ASSERT_TRUE(ApplyConfig([] { SetEmitter(EmitterPath(u"noemit.dll")); }));
    LogDirect(u"Probe", u"dropped line");
    EXPECT_FALSE(HasText(ReadEmitted(u"orvemit"), u"dropped line"));
    EXPECT_EQ(GetModuleHandleW(EmitterPath(u"noemit.dll").c_str()), nullptr) << "loaded and unloaded again";

    // Back to the library that was loaded before the failed switch: it loads again.
    SetEmitter(EmitterPath(u"orvemit.dll"));
    EXPECT_TRUE(LinesReach(u"orvemit", u"first emitter again"));

    SetEmitter(EmitterPath(u"orvemit2.dll"));
    EXPECT_TRUE(LinesReach(u"orvemit2", u"second emitter"));
}

TEST_F(DiagSinkTest, EmitterOutsideItsFolderIsNeverLoaded) {
    const std::u16string outside = u"C:\\Temp\\outside.dll";
    ASSERT_TRUE(InstallFile(KRN_EMITTER_MODULE, outside));
    SetEmitter(outside);
    StartDiagSink(kCompany, kModule);
    ASSERT_NE(PublishedLog(), nullptr);
    LogDirect(u"Probe", u"nowhere");
    EXPECT_EQ(GetModuleHandleW(outside.c_str()), nullptr);
    EXPECT_TRUE(ReadEmitted(u"outside").empty());

    // A permitted path named later is loaded.
    SetEmitter(EmitterPath(u"orvemit.dll"));
    EXPECT_TRUE(LinesReach(u"orvemit", u"permitted again"));
}

TEST_F(DiagSinkTest, EmitterSwitchesWhileLinesFlow) {
    StartDiagSink(kCompany, kModule);
    ASSERT_TRUE(LinesReach(u"orvemit", u"flow start"));

    // Lines flow while a switch is under way, a bounded number a logger and switch, so that the
    // files stay small enough to read back.
    constexpr int kLinesPerSwitch = 3000;
    std::atomic<bool> stop{false};
    std::atomic<int> switching{-1}; // the switch under way; -1 between switches
    std::vector<std::thread> loggers;
    for (int n = 0; n < 4; ++n) {
        loggers.emplace_back([&stop, &switching, n] {
            CUsbDeviceClient client;
            int flowed = -1; // the last switch this logger's lines flowed through
            for (int i = 0; !stop.load();) {
                const int round = switching.load();
                if (round < 0 || round == flowed) {
                    WaitUntil(
                        [&] { return stop.load() || (switching.load() >= 0 && switching.load() != flowed); });
                    continue;
                }
                for (int line = 0; line < kLinesPerSwitch && switching.load() == round; ++line, ++i) {
                    client.Info(
                        (u"flow " + platform::Utf8ToUtf16(std::to_string(n) + "." + std::to_string(i)))
                            .c_str());
                    // Leaves room to the other loggers and the switch.
                    std::this_thread::yield();
                }
                flowed = round;
            }
        });
    }
    const char16_t* emitters[] = {u"orvemit2", u"orvemit", u"orvemit2", u"orvemit"};
    int round = 0;
    for (const char16_t* name : emitters) {
        switching = round;
        SetEmitter(EmitterPath((std::u16string(name) + u".dll").c_str()));
        const std::u16string marker = u"switched " + platform::Utf8ToUtf16(std::to_string(round++));
        EXPECT_TRUE(LinesReach(name, marker));
        switching = -1;
    }
    stop = true;
    for (std::thread& logger : loggers) {
        logger.join();
    }
    // Every line written whole (ReadEmitted checks the fields), by both emitters.
    EXPECT_FALSE(ReadEmitted(u"orvemit").empty());
    EXPECT_FALSE(ReadEmitted(u"orvemit2").empty());
}

TEST_F(DiagSinkTest, StopClearsTheNamesAndANewStartUsesNewOnes) {
    StartDiagSink(kCompany, kModule);
    ASSERT_NE(PublishedLog(), nullptr);
    StopDiagSink();
    EXPECT_EQ(PublishedLog(), nullptr);
    EXPECT_EQ(ServerLocks(), 0) << "the sink let its server object go";

    WriteConfig(u"Other\\Mod2", diagconfig::kComponentsKey, u"Part");
    WriteConfig(u"Other\\Mod2\\Levels", u"Part", u"7");
    StartDiagSink(u"Other", u"Mod2");
    ASSERT_NE(PublishedLog(), nullptr);
    EXPECT_EQ(PublishedLog()->LookupFeature(u"Part")->load(), 7u);
    LogDirect(u"Part", u"renamed line");
    const std::vector<EmittedLine> lines = ReadEmitted(u"orvemit");
    const EmittedLine* line = Find(lines, u"renamed line");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->source, u"Mod2.Part");
    EXPECT_EQ(line->company, u"Other");
}

} // namespace
} // namespace diagsink_tests
