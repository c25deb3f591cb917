// The event log file: one line a report, with its type, source, category, id and strings.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/advapi32/event_log.h"
#include "platform/winapi/errors.h"

namespace {

// Writes two reports through an event source, then reads the whole log file back and searches it
// for the expected lines, so that text already in the file does no harm.
std::string LogText() {
    std::ifstream file(platform::EventLogFile());
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(EventLogTest, ReportsAreAppendedAsLines) {
    HANDLE source = RegisterEventSourceW(nullptr, u"ZH_0003_1");
    ASSERT_NE(nullptr, source);
    LPCWSTR strings[] = {u"Service started", u"second\nline"};
    ASSERT_TRUE(ReportEventW(source, EVENTLOG_INFORMATION_TYPE, 0, 0, nullptr, 1, 0, strings, nullptr));
    ASSERT_TRUE(ReportEventW(source, EVENTLOG_ERROR_TYPE, 3, 7, nullptr, 2, 0, strings, nullptr));
    EXPECT_TRUE(DeregisterEventSource(source));

    const std::string text = LogText();
    EXPECT_NE(std::string::npos, text.find("INFORMATION ZH_0003_1 category=0 id=0: Service started\n"));
    // The strings are joined with a bar, and the newline inside the second becomes a backslash and
    // an n, which keeps the report on one line.
    EXPECT_NE(std::string::npos,
              text.find("ERROR ZH_0003_1 category=3 id=7: Service started | second\\nline\n"));

    // The source was deregistered above, so its handle no longer works.
    EXPECT_FALSE(ReportEventW(source, EVENTLOG_ERROR_TYPE, 0, 0, nullptr, 0, 0, nullptr, nullptr));
    EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
    EXPECT_EQ(nullptr, RegisterEventSourceW(u"\\\\elsewhere", u"x"));
}

} // namespace
