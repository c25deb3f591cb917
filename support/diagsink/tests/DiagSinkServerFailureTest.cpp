// A server that fails single calls: the connection and the loads stop at the failing step and
// keep what was reached; the sink is published whenever the server object exists.
#include "DiagSinkTestSupport.h"
#include "support/diagsink/DiagSink.h"

namespace diagsink_tests {
namespace {

struct FailureCase {
    const char* name;
    const char16_t* key;   // which interface's calls fail
    const char16_t* calls; // their positions after IDispatch
    DWORD registeredLevel; // what RegisterFeature answers for "USB Device" (level 5 configured)
    DWORD loadedDataLevel; // what the connection's load set for "USB Device.Data" (4 configured)
    bool emitterLoaded;
    bool followsChanges; // advised, so a later change is loaded once the server recovers
};

const FailureCase kCases[] = {
    // Without the company the interface table entry is never made: every registration gets 0,
    // and nothing further of the connection runs.
    {"SetCompany", diagconfig::kFailKey, u"5", 0, kUntouched, false, false},
    {"FeatureLevel", diagconfig::kFailKey, u"1", 0, 4, true, true},
    {"ComponentLevel", diagconfig::kFailKey, u"2", 5, kUntouched, true, true},
    {"SelectModule", diagconfig::kFailKey, u"7", 0, kUntouched, true, true},
    {"ModuleConfig", diagconfig::kFailKey, u"9", 5, kUntouched, false, true},
    {"EmitterPath", diagconfig::kFailKey, u"10", 5, kUntouched, false, true},
    {"ComponentName", diagconfig::kModuleFailKey, u"2", 5, kUntouched, true, true},
    {"ComponentCount", diagconfig::kModuleFailKey, u"3", 5, kUntouched, true, true},
};

void PrintTo(const FailureCase& failure, std::ostream* os) {
    *os << failure.name;
}

class DiagSinkServerFailureTest : public DiagSinkTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DiagSinkServerFailureTest, ConnectionKeepsWhatWasReached) {
    const FailureCase& failure = GetParam();
    WriteConfig(diagconfig::kServerSection, failure.key, failure.calls);
    StartDiagSink(kCompany, kModule);
    CLogInterface* log = PublishedLog();
    ASSERT_NE(dynamic_cast<_OrvDiagSink*>(log), nullptr) << "published: the server object exists";

    EXPECT_EQ(log->LookupFeature(u"USB Device.Data")->load(), failure.loadedDataLevel);
    EXPECT_EQ(log->RegisterFeature(u"USB Device")->load(), failure.registeredLevel);
    const std::u16string marker = u"failure case " + platform::Utf8ToUtf16(failure.name);
    LogDirect(u"USB Device", marker);
    EXPECT_EQ(HasText(ReadEmitted(u"orvemit"), marker), failure.emitterLoaded);

    // The failed load released the sink lock: once the server answers again, a change loads.
    WriteConfig(diagconfig::kServerSection, failure.key, nullptr);
    WriteConfig(kLevels, u"USB Device.Data", u"6");
    // A connection that follows changes gets the whole real-time bound; one that does not is given
    // ten of the server's looks at the file to show that it stays where it was.
    const bool followed =
        WaitUntil([&] { return log->LookupFeature(u"USB Device.Data")->load() == 6u; },
                  failure.followsChanges ? platform_tests::kRealTimeLimit : std::chrono::milliseconds(500));
    EXPECT_EQ(followed, failure.followsChanges);
}

INSTANTIATE_TEST_SUITE_P(EachCall, DiagSinkServerFailureTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FailureCase>& testInfo) {
                             return testInfo.param.name;
                         });

} // namespace
} // namespace diagsink_tests
