// A log object that records every line, for tests of logging classes.
#pragma once

#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "platform/text/unicode.h"
#include "support/log/LogInterface.h"

namespace testing_support {

struct LoggedLine {
    LogEntryClass level;
    DWORD processId;
    DWORD threadId;
    std::u16string timeStamp;
    std::u16string feature;
    std::u16string message;
};

// A line as a test compares it: its level, feature and message.
struct Line {
    LogEntryClass level;
    std::u16string feature;
    std::u16string message;
    bool operator==(const Line&) const = default;
};

inline void PrintTo(const Line& line, std::ostream* os) {
    *os << line.level << " [" << platform::Utf16ToUtf8(line.feature) << "] "
        << platform::Utf16ToUtf8(line.message);
}

class FakeLogObject : public CLogInterface {
public:
    void LogEntry(LogEntryClass level, DWORD processId, DWORD threadId, const WCHAR* timeStamp,
                  const WCHAR* feature, const WCHAR* message) override;

    std::vector<LoggedLine> Lines() const;
    // The message texts only, in order.
    std::vector<std::u16string> Messages() const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::vector<LoggedLine> m_lines;
};

// Publishes a log object in a holder for the lifetime of the scope; at its end the object is
// withdrawn and the holds still on it are waited for, so that the caller may delete it.
class ScopedPublication {
public:
    ScopedPublication(CLogInterfacePtr& holder, CLogInterface* pLog);
    ~ScopedPublication();
    ScopedPublication(const ScopedPublication&) = delete;
    ScopedPublication& operator=(const ScopedPublication&) = delete;

private:
    CLogInterfacePtr& m_holder;
    CLogInterface* m_pLog;
};

// Publishes a fake log object in this module's holder for the lifetime of the scope.
class ScopedFakeLog {
public:
    ScopedFakeLog();
    ~ScopedFakeLog();
    ScopedFakeLog(const ScopedFakeLog&) = delete;
    ScopedFakeLog& operator=(const ScopedFakeLog&) = delete;

    FakeLogObject& Log() { return *m_pLog; }

private:
    FakeLogObject* m_pLog;
};

} // namespace testing_support
