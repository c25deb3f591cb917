#include "testing/support/FakeLogObject.h"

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

ScopedFakeLog::ScopedFakeLog() : m_pLog(new FakeLogObject) { GetProcessLogObject()->Set(m_pLog); }

ScopedFakeLog::~ScopedFakeLog() {
    GetProcessLogObject()->Set(nullptr);
    delete m_pLog;
}

} // namespace testing_support
