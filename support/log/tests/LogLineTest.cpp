// The logging macros make their arguments only for a line that is written, and evaluate the client once.
#include <gtest/gtest.h>

#include "support/log/LogClient.h"
#include "support/log/LogLine.h"
#include "testing/support/FakeLogObject.h"
#include "testing/support/LogLevels.h"

namespace {

using testing_support::FakeLogObject;

class CLineSample : public CLogClient {
public:
    CLineSample() : CLogClient(u"Line Sample") {}
};

class LogLineTest : public ::testing::Test {
protected:
    void TearDown() override { GetProcessLogObject()->Set(nullptr); }

    void Publish(DWORD featureLevel, DWORD dataLevel) {
        testing_support::SetFeatureLevels(log, u"Line Sample", featureLevel, dataLevel);
        GetProcessLogObject()->Set(&log);
    }

    // An argument that counts how often it was made.
    int Made() { return ++made; }

    FakeLogObject log;
    int made = 0;
};

TEST_F(LogLineTest, ArgumentsAreMadeOnlyForALineThatIsWritten) {
    Publish(LogEntryInfo, LogEntryError);
    CLineSample client;

    KRN_LOG_ERROR(client, u"error %d", Made());
    KRN_LOG_WARN(client, u"warn %d", Made());
    KRN_LOG_DATA_INFO(client, u"data info %d", Made());
    EXPECT_EQ(made, 0);
    EXPECT_TRUE(log.Lines().empty());

    KRN_LOG_INFO(client, u"info %d", Made());
    KRN_LOG_DATA_ERROR(client, u"data error %d", Made());
    EXPECT_EQ(made, 2);
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, LogEntryInfo);
    EXPECT_EQ(lines[0].feature, u"Line Sample");
    EXPECT_EQ(lines[0].message, u"info 1");
    EXPECT_EQ(lines[1].level, LogEntryError);
    EXPECT_EQ(lines[1].feature, u"Line Sample.Data");
    EXPECT_EQ(lines[1].message, u"data error 2");

    // The level words keep their bits once the object is withdrawn: the published object is
    // the second term of the test.
    GetProcessLogObject()->Set(nullptr);
    EXPECT_FALSE(LogLevelOn(client, LogWord::Feature, LogEntryInfo));
    KRN_LOG_INFO(client, u"withdrawn %d", Made());
    EXPECT_EQ(made, 2);
    EXPECT_EQ(log.Lines().size(), 2u);
}

TEST_F(LogLineTest, ClientExpressionIsEvaluatedOnceWhetherTheLineIsWrittenOrNot) {
    Publish(LogEntryError, 0);
    CLineSample client;
    int asked = 0;
    auto clientOf = [&]() -> CLogClient& {
        ++asked;
        return client;
    };

    KRN_LOG_ERROR(clientOf(), u"written");
    EXPECT_EQ(asked, 1);
    KRN_LOG_INFO(clientOf(), u"not written");
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(log.Messages(), std::vector<std::u16string>{u"written"});
}

} // namespace
