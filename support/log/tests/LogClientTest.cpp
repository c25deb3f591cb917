// The log mixin: lines by level with the caller's identity and time stamp, a failing log object, late
// publication, level changes, re-registration and concurrent use.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <stdexcept>
#include <thread>

#include "platform/kernel32/clock.h"
#include "platform/kernel32/process/threads.h"
#include "platform/text/unicode.h"
#include "support/log/ApiLogClient.h"
#include "support/log/LogClient.h"
#include "support/log/LogDataFile.h"
#include "support/log/LogLine.h"
#include "testing/support/FakeLogObject.h"
#include "testing/support/LogDataFolder.h"
#include "testing/support/LogLevels.h"

namespace {

using testing_support::FakeLogObject;
using testing_support::Line;
using testing_support::LoggedLine;

// Has to equal the name that CSampleClient passes to its base. The levels are set under this
// string, so a mismatch would leave the client reading levels that no test has set.
const std::u16string kClientFeature = u"Sample Client";
// The data lines register under a second name, which is the feature name with ".Data" added, and
// so have a level of their own.
const std::u16string kClientDataFeature = u"Sample Client.Data";

class CSampleClient : public CLogClient {
public:
    CSampleClient() : CLogClient(u"Sample Client") {}
};

// A derived class that carries a block of its own, as the driver's device classes do.
class CDerivedSampleClient : public CSampleClient {
public:
    // Runs after the base constructor has passed "Sample Client", so the later name is the one
    // under which levels are looked up and lines are written.
    CDerivedSampleClient() { AdoptFeatureName(u"Derived Sample"); }
};

// Records the names it is asked to register, as the diagnostics sink would be asked.
class RegisteringLog : public FakeLogObject {
public:
    // Records the name before moving it on; the other order would record a moved-from string. The
    // vector has no lock, so the concurrent test depends on the client registering from one thread
    // at a time.
    LogLevelWord* RegisterFeature(std::u16string feature) override {
        registered.push_back(feature);
        return FakeLogObject::RegisterFeature(std::move(feature));
    }
    std::vector<std::u16string> registered;
};

// Publishes a fake log object in the module's holder, as the diagnostics thread would.
class LogClientTest : public ::testing::Test {
protected:
    // The holder is shared by the process while the log object belongs to one test, so the pointer
    // must be taken out before the fixture is destroyed.
    void TearDown() override { Withdraw(); }

    // Sets the levels before the object becomes visible, so a client that registers straight after
    // publication already reads them. Levels for another feature name have to be set separately.
    void Publish(DWORD featureLevel, DWORD dataLevel) {
        testing_support::SetFeatureLevels(log, kClientFeature, featureLevel, dataLevel);
        GetProcessLogObject()->Set(&log);
    }
    void Withdraw() { GetProcessLogObject()->Set(nullptr); }

    // Every line operation, each written as the logging classes write it: through the line
    // macros, which test the level bit and the published log object first.
    void LogAsTheClassesDo(CLogClient& client) {
        KRN_LOG_ERROR(client, u"%s failed because %d", u"Open", 5);
        KRN_LOG_WARN(client, u"warn %d", 2);
        // %S takes a narrow string inside a wide format, so this line reads "info narrow".
        KRN_LOG_INFO(client, u"info %S", "narrow");
        KRN_LOG_DATA_ERROR(client, u"data error 0x%08X", 0xABCDu);
        // A null string argument is deliberate: it has to come out as "(null)" and not crash the
        // formatter.
        KRN_LOG_DATA_WARN(client, u"data warn %s", static_cast<const WCHAR*>(nullptr));
        KRN_LOG_DATA_INFO(client, u"data info %c", u'x');
    }

    // Leaves out the process, thread and time stamp, which differ from run to run, so that whole
    // lines can be compared for equality.
    std::vector<Line> Logged() const {
        std::vector<Line> lines;
        for (const LoggedLine& line : log.Lines()) {
            lines.push_back({line.level, line.feature, line.message});
        }
        return lines;
    }

    FakeLogObject log;
};

// Level bits are 1 for errors, 2 for warnings and 4 for information, tested separately for the
// feature and its data. Levels 2 and 1, for example, let through "warn 2" and the data error and
// nothing else. Level 8 has none of the three bits, so it writes nothing.
TEST_F(LogClientTest, LinesFollowTheFeatureAndDataLevels) {
    const Line error{LogEntryError, kClientFeature, u"Open failed because 5"};
    const Line warn{LogEntryWarn, kClientFeature, u"warn 2"};
    const Line info{LogEntryInfo, kClientFeature, u"info narrow"};
    const Line dataError{LogEntryError, kClientDataFeature, u"data error 0x0000ABCD"};
    const Line dataWarn{LogEntryWarn, kClientDataFeature, u"data warn (null)"};
    const Line dataInfo{LogEntryInfo, kClientDataFeature, u"data info x"};
    struct Case {
        DWORD featureLevel;
        DWORD dataLevel;
        std::vector<Line> expected;
    } cases[] = {
        {0, 0, {}},
        {1, 0, {error}},
        {0, 4, {dataInfo}},
        {2, 1, {warn, dataError}},
        {4, 2, {info, dataWarn}},
        {7, 7, {error, warn, info, dataError, dataWarn, dataInfo}},
        {8, 8, {}},
    };
    Publish(0, 0);
    CSampleClient client;
    for (const Case& c : cases) {
        // The client is registered once but the levels change on each pass, so the later cases
        // also show that it reads the current level and not a copy from set-up.
        testing_support::SetFeatureLevels(log, kClientFeature, c.featureLevel, c.dataLevel);
        // The fake keeps its lines from case to case, so without this the expected list would have
        // to include earlier ones.
        log.Clear();
        LogAsTheClassesDo(client);
        EXPECT_EQ(client._getFeatureFlag(), c.featureLevel);
        EXPECT_EQ(client._getDataFlag(), c.dataLevel);
        EXPECT_EQ(Logged(), c.expected) << "levels " << c.featureLevel << "/" << c.dataLevel;
    }
}

// Calls the operations directly and not through the macros. The data level is 0, yet the data line
// is still written, because the level test sits in the macros.
TEST_F(LogClientTest, LinesCarryTheCallersIdentityAndATimeStamp) {
    Publish(1, 0);
    CSampleClient client;
    client._LogFmtError(u"x");
    // Joining before the lines are read fixes their order and makes the second line visible here.
    // The line must carry the id of the thread that made the call.
    std::thread([&] { client._LogDataFmtInfo(u"y"); }).join();

    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].processId, GetCurrentProcessId());
    EXPECT_EQ(lines[0].threadId, GetCurrentThreadId());
    EXPECT_NE(lines[1].threadId, GetCurrentThreadId());
    EXPECT_EQ(lines[0].timeStamp.size(), 23u);
}

// Fails every line it is given.
class ThrowingLog : public FakeLogObject {
public:
    // Overrides the writing of lines but not registration, so set-up succeeds and the exception
    // arises inside the logging operation itself.
    void LogEntry(LogEntryClass, DWORD, DWORD, const WCHAR*, const WCHAR*, const WCHAR*) override {
        throw std::runtime_error("log object failed");
    }
};

// A logging call must not throw into its caller, whatever the log object does. Each operation
// catches the exception and reports its own name, which is why the table pairs the member pointers
// with separate texts.
TEST_F(LogClientTest, FailingLogObjectIsReportedOnTheDebuggerOutputOnly) {
    using LineOperation = void (CLogClient::*)(const WCHAR*, ...);
    const struct {
        LineOperation operation;
        const char* report;
    } cases[] = {
        {&CLogClient::_LogFmtError, "Unhandled exception in _LogFmtError\n"},
        {&CLogClient::_LogFmtWarn, "Unhandled exception in _LogFmtWarn\n"},
        {&CLogClient::_LogFmtInfo, "Unhandled exception in _LogFmtInfo\n"},
        {&CLogClient::_LogDataFmtError, "Unhandled exception in _LogDataFmtError\n"},
        {&CLogClient::_LogDataFmtWarn, "Unhandled exception in _LogDataFmtWarn\n"},
        {&CLogClient::_LogDataFmtInfo, "Unhandled exception in _LogDataFmtInfo\n"},
    };
    ThrowingLog failing;
    GetProcessLogObject()->Set(&failing);
    CSampleClient client;
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        EXPECT_NO_THROW((client.*c.operation)(u"%d", 1));
        // The debugger output arrives on the standard error stream here. Comparing the whole
        // capture also shows that nothing else was printed.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.report);
    }
}

TEST_F(LogClientTest, ClassConstructedBeforePublicationStartsLoggingAtItsFirstCallAfter) {
    CSampleClient client;
    EXPECT_EQ(client.GetLogObject(), nullptr);
    EXPECT_EQ(client._getFeatureFlag(), 0u);
    EXPECT_EQ(client._getDataFlag(), 0u);
    EXPECT_TRUE(client.GetFeatureName().empty());
    // No log object is published yet, so this line is dropped and not kept for later; the final
    // message list confirms that it does not reappear.
    client._LogFmtError(u"written nowhere");

    Publish(5, 4);
    // Reading the data level never sets up; reading the feature level does.
    EXPECT_EQ(client._getDataFlag(), 0u);
    // The order of these reads matters: this one performs the set-up, after which the data level
    // changes from 0 to 4.
    EXPECT_EQ(client._getFeatureFlag(), 5u);
    EXPECT_EQ(client._getDataFlag(), 4u);
    EXPECT_EQ(client.GetFeatureName(), kClientFeature);
    EXPECT_EQ(client.GetDataFeatureName(), kClientDataFeature);
    EXPECT_EQ(client.GetLogObject(), &log);
    LogAsTheClassesDo(client);
    // Feature level 5 is 1 + 4, so the error and information lines pass and the warning does not.
    // Data level 4 passes the data information line alone.
    EXPECT_EQ(log.Messages(),
              (std::vector<std::u16string>{u"Open failed because 5", u"info narrow", u"data info x"}));
}

TEST_F(LogClientTest, LevelChangesTakeEffectAtOnceAndOutliveTheLogObject) {
    Publish(0, 0);
    CSampleClient client;
    // Forces the set-up while the object is published. Without it the client would have no name or
    // levels to keep after the withdrawal.
    ASSERT_EQ(client.GetLogObject(), &log);
    testing_support::SetFeatureLevels(log, kClientFeature, 5, 1);
    EXPECT_EQ(client._getFeatureFlag(), 5u);
    EXPECT_EQ(client._getDataFlag(), 1u);

    Withdraw();
    EXPECT_EQ(client.GetLogObject(), nullptr);
    EXPECT_EQ(client._getFeatureFlag(), 5u);
    EXPECT_EQ(client._getDataFlag(), 1u);
    EXPECT_EQ(client.GetFeatureName(), kClientFeature);
    // The error bit is still set in level 5, so it is the lack of a published object that stops
    // this line.
    client._LogFmtError(u"no log object");
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(LogClientTest, SetLogObject2RegistersAgainWithWhatTheNewHolderHolds) {
    RegisteringLog first;
    RegisteringLog second;
    CLogInterfacePtr otherHolder;
    GetProcessLogObject()->Set(&first);
    CSampleClient client;
    client.GetLogObject();
    // The repeated call must not register again: the list below holds two names, not four.
    client.GetLogObject();
    EXPECT_EQ(first.registered, (std::vector<std::u16string>{kClientFeature, kClientDataFeature}));

    // The client is handed a holder, not a log object. The holder is still empty, so the client
    // has no log object even though the first one remains published in the process holder.
    client.SetLogObject2(&otherHolder);
    EXPECT_EQ(client.GetLogObject(), nullptr);
    otherHolder.Set(&second);
    // Filling the holder is enough: this call finds the object and registers both names with it.
    EXPECT_EQ(client.GetLogObject(), &second);
    EXPECT_EQ(second.registered, (std::vector<std::u16string>{kClientFeature, kClientDataFeature}));
    client._LogFmtWarn(u"to the second");
    EXPECT_EQ(second.Messages(), std::vector<std::u16string>{u"to the second"});
    EXPECT_TRUE(first.Lines().empty());

    // A null holder does not mean a return to the process holder, which still has the first object
    // in it.
    client.SetLogObject2(nullptr);
    EXPECT_EQ(client.GetLogObject(), nullptr);
    otherHolder.Set(nullptr);
}

TEST_F(LogClientTest, ConcurrentFirstCallsSetUpOnceAndEveryLineCarriesTheName) {
    RegisteringLog registering;
    // Set before any thread starts, because the macro drops a line whose level bit is clear. A
    // thread that saw level 0 during another's set-up would bring the count below 8.
    testing_support::SetFeatureLevels(registering, kClientFeature, 1, 0);
    GetProcessLogObject()->Set(&registering);
    CSampleClient client;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&client] { KRN_LOG_ERROR(client, u"first"); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Two names for eight racing threads show that one set-up took place; a second one would add
    // another pair.
    EXPECT_EQ(registering.registered, (std::vector<std::u16string>{kClientFeature, kClientDataFeature}));
    ASSERT_EQ(registering.Lines().size(), 8u);
    for (const auto& line : registering.Lines()) {
        // A thread that got past the level test before the name was in place would write a line
        // with the wrong feature.
        EXPECT_EQ(line.feature, kClientFeature);
    }
}

// "Sample Client" is published with level 0 and the derived name with 1, so reading 1 shows that
// the lookup used the derived name.
TEST_F(LogClientTest, DerivedBlockLogsUnderItsOwnName) {
    testing_support::SetFeatureLevels(log, u"Derived Sample", 1, 0);
    Publish(0, 0);
    CDerivedSampleClient client;
    EXPECT_EQ(client._getFeatureFlag(), 1u);
    client._LogFmtError(u"derived");
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].feature, u"Derived Sample");
    EXPECT_EQ(client.GetDataFeatureName(), u"Derived Sample.Data");
}

// Unlike CSampleClient, whose data level stays 0 until something else sets it up, this object sets
// itself up on that read. The levels therefore have to be in place before it.
TEST_F(LogClientTest, ExportBlockSetsUpWhenItsDataLevelIsRead) {
    testing_support::SetFeatureLevels(log, u"QL8872 LLD API", 0, 4);
    Publish(0, 0);
    CApiLogClient& api = GetApiLogClient();
    EXPECT_EQ(&api, &GetApiLogClient());
    EXPECT_EQ(api._getDataFlag(), 4u);
    EXPECT_EQ(api.GetDataFeatureName(), u"QL8872 LLD API.Data");
}

// Dump files: each test starts with an empty LOGDATA folder in the prefix.
class LogDataFileTest : public LogClientTest {
protected:
    // Removing first clears files left by a run that ended early; the tests count files and would
    // otherwise fail.
    void SetUp() override {
        testing_support::RemoveLogDataFolder();
        ASSERT_TRUE(testing_support::CreateLogDataFolder());
    }
    void TearDown() override {
        LogClientTest::TearDown();
        testing_support::RemoveLogDataFolder();
    }

    // The file names that the "LARGE FILE" lines name, without the folder.
    std::vector<std::string> NamedFiles() const {
        std::vector<std::string> names;
        for (const auto& message : log.Messages()) {
            if (message.rfind(u"LARGE FILE ", 0) == 0) {
                // "LARGE FILE " is 11 characters long. A line that names no file yields an empty
                // path here and so an empty name in the result.
                const std::u16string path = message.substr(11);
                // Without a backslash, find_last_of returns npos, and adding 1 wraps to 0, so the
                // whole path is kept.
                names.push_back(platform::Utf16ToUtf8(path.substr(path.find_last_of(u'\\') + 1)));
            }
        }
        return names;
    }
};

// The empty dump takes no number, so Status gets 0001 right after Settings with 0000. It adds two
// lines, "<NULLSTRING>" and a "LARGE FILE " without a name, which makes five lines for four calls.
TEST_F(LogDataFileTest, DumpsAreNumberedAndNamedAfterSetUpTimeFeatureAndLabel) {
    Publish(4, 0);
    CSampleClient client;
    client.GetLogObject();
    client._LogDataFileXML(u"Settings", u"<a/>", LogEntryInfo);
    client._LogDataFile(u"Empty", u"", LogEntryInfo);
    client._LogDataFile(u"Status", u"s", LogEntryWarn);
    client._LogLargeFile(u"Raw", u"r", u"bin", LogEntryError);

    // The time is written with dots because Windows does not allow colons in file names.
    const std::regex name(R"(\d{4}-\d{2}-\d{2} \d{2}\.\d{2}\.\d{2}-(\d{4})-Sample Client-(\w+)\.(\w+))");
    const auto files = testing_support::LogDataFileNames();
    ASSERT_EQ(files.size(), 3u);
    std::smatch match;
    const std::string expected[][3] = {
        {"0000", "Settings", "xml"}, {"0001", "Status", "txt"}, {"0002", "Raw", "bin"}};
    for (std::size_t i = 0; i < files.size(); ++i) {
        ASSERT_TRUE(std::regex_match(files[i], match, name)) << files[i];
        EXPECT_EQ(match[1], expected[i][0]);
        EXPECT_EQ(match[2], expected[i][1]);
        EXPECT_EQ(match[3], expected[i][2]);
        // The first 19 characters are the date and time, as in "2009-07-04 13.05.09".
        EXPECT_EQ(files[i].substr(0, 19), files[0].substr(0, 19)) << "one set-up, one time stamp";
    }

    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 5u);
    // The folder ends in two backslashes once the escapes are read, and the logged path must
    // repeat them exactly.
    const std::u16string folder = u"C:\\ProgramData\\Morvaleen\\Diagnostics\\LOGDATA\\\\";
    EXPECT_EQ(lines[0].message, u"LARGE FILE " + folder + platform::Utf8ToUtf16(files[0]));
    EXPECT_EQ(lines[1].message, u"<NULLSTRING>");
    EXPECT_EQ(lines[1].feature, kClientFeature);
    EXPECT_EQ(lines[2].message, u"LARGE FILE ");
    const LogEntryClass classes[] = {LogEntryInfo, LogEntryInfo, LogEntryInfo, LogEntryWarn, LogEntryError};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].level, classes[i]) << i;
        // "<NULLSTRING>" at index 1 is written under the feature itself; the lines that name files
        // go under the data feature, even with the data level at 0.
        EXPECT_EQ(lines[i].feature, i == 1 ? kClientFeature : kClientDataFeature) << i;
    }
}

// Level 1 lacks the information bit 4, so "<NULLSTRING>" is left out, while the line without a
// file name is written regardless of level.
TEST_F(LogDataFileTest, EmptyTextWritesNullStringOnlyWithTheInformationBit) {
    Publish(1, 0);
    CSampleClient client;
    client.GetLogObject();
    client._LogDataFileXML(u"Empty", u"", LogEntryInfo);
    EXPECT_EQ(log.Messages(), std::vector<std::u16string>{u"LARGE FILE "});
    EXPECT_TRUE(testing_support::LogDataFileNames().empty());
}

// The class is compared as a whole value and not bit by bit: 3 contains the error and warning bits
// but writes no line. The file is written in each case.
TEST_F(LogDataFileTest, LineClassFollowsTheCallerAndOtherClassesWriteTheFileSilently) {
    struct Case {
        DWORD lineClass;
        int lines;
    } cases[] = {{1, 1}, {2, 1}, {4, 1}, {8, 0}, {0, 0}, {3, 0}};
    Publish(0, 0);
    CSampleClient client;
    client.GetLogObject();
    std::size_t files = 0;
    for (const Case& c : cases) {
        log.Clear();
        client._LogDataFile(u"Class", u"text", static_cast<LogEntryClass>(c.lineClass));
        // The folder is not emptied between cases, so the expected count grows by one each time,
        // while the log is cleared and counted afresh.
        EXPECT_EQ(testing_support::LogDataFileNames().size(), ++files) << c.lineClass;
        ASSERT_EQ(log.Lines().size(), static_cast<std::size_t>(c.lines)) << c.lineClass;
        if (c.lines == 1) {
            EXPECT_EQ(static_cast<DWORD>(log.Lines()[0].level), c.lineClass);
        }
    }
}

// Each line feed gains a carriage return even if one is already there, so "\r\n" becomes "\r\r\n".
// Characters become single bytes, such as 0x80 for the euro sign, and one with no equivalent
// becomes "?".
TEST_F(LogDataFileTest, ContentIsEightBitTextWithCrLfLineEnds) {
    struct Case {
        std::u16string text;
        std::string bytes;
    } cases[] = {
        {u"<a/>", "<a/>"},
        {u"one\ntwo\n", "one\r\ntwo\r\n"},
        {u"cr\r\nlf", "cr\r\r\nlf"},
        {u"caf\u00e9 \u20ac", "caf\xe9 \x80"},
        {u"\u65e5", "?"},
    };
    Publish(0, 0);
    CSampleClient client;
    client.GetLogObject();
    for (const Case& c : cases) {
        client._LogDataFile(u"Content", c.text.c_str(), LogEntryInfo);
    }
    const auto files = testing_support::LogDataFileNames();
    ASSERT_EQ(files.size(), std::size(cases));
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Pairs file and case by index, which works because the dump numbers 0000 to 0004 follow
        // the order of the cases.
        EXPECT_EQ(testing_support::ReadLogDataFile(files[i]), cases[i].bytes) << files[i];
    }
}

TEST_F(LogDataFileTest, NothingIsDumpedWithoutArgumentsOrBeforeSetUp) {
    CSampleClient notSetUp;
    notSetUp._LogDataFile(u"Early", u"text", LogEntryInfo);
    Publish(4, 4);
    // Publication alone is not enough: a dump does not perform the set-up, so this call on a
    // client that was not set up still writes nothing.
    notSetUp._LogDataFile(u"Early", u"text", LogEntryInfo);

    CSampleClient client;
    client.GetLogObject();
    // One argument is null in each of these three calls. Any of them stops the dump before both
    // the file and its line.
    client._LogLargeFile(nullptr, u"text", u"txt", LogEntryInfo);
    client._LogLargeFile(u"Label", nullptr, u"txt", LogEntryInfo);
    client._LogLargeFile(u"Label", u"text", nullptr, LogEntryInfo);
    EXPECT_TRUE(testing_support::LogDataFileNames().empty());
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(LogDataFileTest, MissingFolderWritesNoFileButTheLineStillNamesIt) {
    testing_support::RemoveLogDataFolder();
    Publish(0, 0);
    CSampleClient client;
    client.GetLogObject();
    // The failed write still uses up number 0000, which is why the next dump is 0001.
    client._LogDataFile(u"Lost", u"text", LogEntryError);
    EXPECT_EQ(NamedFiles().size(), 1u);
    EXPECT_NE(NamedFiles()[0].find("-0000-Sample Client-Lost.txt"), std::string::npos);
    EXPECT_TRUE(testing_support::LogDataFileNames().empty());

    // The folder is never created by the mixin, but is used once it exists.
    ASSERT_TRUE(testing_support::CreateLogDataFolder());
    client._LogDataFile(u"Found", u"text", LogEntryError);
    // Index 1 is the second dump, because the log still holds the line for the lost file.
    EXPECT_EQ(testing_support::LogDataFileNames(), std::vector<std::string>{NamedFiles()[1]});
    EXPECT_NE(NamedFiles()[1].find("-0001-"), std::string::npos);
}

TEST_F(LogDataFileTest, ObjectsSetUpInTheSameSecondNeverOverwriteEachOther) {
    // The platform clock nearly stands still, so both objects take the same time stamp.
    ASSERT_TRUE(platform::SetClockSpeed(1e-6));
    Publish(0, 0);
    CSampleClient first;
    CSampleClient second;
    first.GetLogObject();
    second.GetLogObject();
    first._LogDataFile(u"Dump", u"first 0", LogEntryInfo);
    first._LogDataFile(u"Dump", u"first 1", LogEntryInfo);
    // Numbers 0000 and 0001 under this time stamp belong to the first object's files, so this dump
    // moves on to 0002. The first object then finds 0002 taken and ends at 0003.
    second._LogDataFile(u"Dump", u"second 0", LogEntryInfo);
    first._LogDataFile(u"Dump", u"first 2", LogEntryInfo);
    // Restored before the assertions, since a fatal one leaves the test at once and would leave
    // the clock slowed for later tests.
    ASSERT_TRUE(platform::SetClockSpeed(1.0));

    const auto named = NamedFiles();
    ASSERT_EQ(named.size(), 4u);
    // Both set-ups could still fall on either side of a second. The names would then differ anyway
    // and the test would prove nothing, so it stops here.
    ASSERT_EQ(named[0].substr(0, 19), named[2].substr(0, 19)) << "the clock moved on";
    const std::string contents[] = {"first 0", "first 1", "second 0", "first 2"};
    EXPECT_EQ(std::set<std::string>(named.begin(), named.end()).size(), 4u);
    for (std::size_t i = 0; i < named.size(); ++i) {
        EXPECT_EQ(testing_support::ReadLogDataFile(named[i]), contents[i]) << named[i];
    }
    EXPECT_NE(named[2].find("-0002-"), std::string::npos);
    EXPECT_NE(named[3].find("-0003-"), std::string::npos);
}

TEST_F(LogDataFileTest, ConcurrentDumpsOfOneObjectTakeDistinctNumbers) {
    Publish(0, 0);
    CSampleClient client;
    client.GetLogObject();
    constexpr int kThreads = 4;
    constexpr int kDumps = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&client, t] {
            const std::u16string text = platform::Utf8ToUtf16("thread " + std::to_string(t));
            for (int i = 0; i < kDumps; ++i) {
                client._LogDataFile(u"Concurrent", text.c_str(), LogEntryInfo);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    const auto files = testing_support::LogDataFileNames();
    ASSERT_EQ(files.size(), static_cast<std::size_t>(kThreads * kDumps));
    // 4 threads with 25 dumps make 100 files, so a highest number of 0099 means that none was
    // skipped or used twice.
    EXPECT_NE(files.back().find("-0099-"), std::string::npos);
    for (const auto& file : files) {
        EXPECT_EQ(testing_support::ReadLogDataFile(file).rfind("thread ", 0), 0u) << file;
    }
}

TEST(LogDataFileName, HasTheFixedForm) {
    // The third field of SYSTEMTIME is the day of the week, so 6 is Saturday and 4 is the day of
    // the month. The 42 milliseconds do not appear in the name.
    const SYSTEMTIME utc{2009, 7, 6, 4, 13, 5, 9, 42};
    const std::u16string prefix = u"C:\\LOGDATA\\" + FormatLogDataTimeStamp(utc);
    EXPECT_EQ(FormatLogDataFileName(prefix, 2, u"MSXML6Root", u"Settings", u"xml"),
              u"C:\\LOGDATA\\2009-07-04 13.05.09-0002-MSXML6Root-Settings.xml");
    // Four digits are a minimum width, not a limit: 12345 keeps its five digits.
    EXPECT_EQ(FormatLogDataFileName(u"p", 12345, u"f", u"l", u"txt"), u"p-12345-f-l.txt");
}

TEST(LogDataFileName, OverlongNameIsNotWritten) {
    // The prefix adds three characters to a run that already has the maximum length, so the name
    // is over the limit by three.
    const std::u16string name = u"C:\\" + std::u16string(kMaxLogDataFileName, u'a');
    EXPECT_EQ(WriteNewLogDataFile(name, u"text"), LogDataFileResult::Failed);
}

} // namespace
