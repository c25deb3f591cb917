// FakeLogObject: the lines it records, read back whole or as messages, and the scopes that publish it as the
// log object.
#include "testing/support/FakeLogObject.h"

#include <gtest/gtest.h>

namespace testing_support {

void FakeLogObject::LogEntry(LogEntryClass level, DWORD processId, DWORD threadId, const WCHAR* timeStamp,
                             const WCHAR* feature, const WCHAR* message) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_lines.push_back({level, processId, threadId, timeStamp != nullptr ? timeStamp : u"",
                       feature != nullptr ? feature : u"", message != nullptr ? message : u""});
}

std::vector<LoggedLine> FakeLogObject::Lines() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_lines;
}

std::vector<std::u16string> FakeLogObject::Messages() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    std::vector<std::u16string> messages;
    for (const auto& line : m_lines) {
        messages.push_back(line.message);
    }
    return messages;
}

void FakeLogObject::Clear() {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_lines.clear();
}

namespace {

// Long enough for any line of a test; a hold left after it is a fault of the test.
constexpr DWORD kWithdrawTimeoutMs = 30000;

} // namespace

ScopedPublication::ScopedPublication(CLogInterfacePtr& holder, CLogInterface* pLog)
    : m_holder(holder), m_pLog(pLog) {
    m_holder.Set(m_pLog);
}

ScopedPublication::~ScopedPublication() {
    if (!m_holder.Withdraw(m_pLog, kWithdrawTimeoutMs)) {
        ADD_FAILURE() << "a line was still inside the log object";
    }
}

ScopedFakeLog::ScopedFakeLog() : m_pLog(new FakeLogObject) {
    GetProcessLogObject()->Set(m_pLog);
}

ScopedFakeLog::~ScopedFakeLog() {
    if (GetProcessLogObject()->Withdraw(m_pLog, kWithdrawTimeoutMs)) {
        delete m_pLog;
    }
}

} // namespace testing_support
