// The event source object, and RegisterEventSourceW, DeregisterEventSource and ReportEventW writing one line
// each to the prefix's event log.
#include "platform/advapi32/event_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>

#include "platform/core/entry_guard.h"
#include "platform/core/handle_table.h"
#include "platform/core/kernel_object.h"
#include "platform/core/prefix.h"
#include "platform/core/unique_fd.h"
#include "platform/text/unicode.h"
#include "platform/winapi/errors.h"

namespace platform {
namespace {

// Event sources exist only as named handles: registering one stores its name in the process's
// handle table, and reporting looks the handle up, joins the caller's strings and appends one line
// of text to the prefix's log. The log file is opened anew for each entry, so no descriptor or
// lock is shared between calls. This constant bounds the strings of one report: 256 pass, 257 are
// refused.
constexpr WORD kMaxStrings = 256;

class EventSource final : public KernelObject {
public:
    explicit EventSource(std::u16string name) : m_name(std::move(name)) {}
    const std::u16string& Name() const { return m_name; }

private:
    const std::u16string m_name;
};

// EVENTLOG_SUCCESS, EVENTLOG_INFORMATION_TYPE and values that match no case share the default
// word, so a report is not refused for its type.
const char* TypeName(WORD type) {
    switch (type) {
    case EVENTLOG_ERROR_TYPE:
        return "ERROR";
    case EVENTLOG_WARNING_TYPE:
        return "WARNING";
    case EVENTLOG_AUDIT_SUCCESS:
        return "AUDIT_SUCCESS";
    case EVENTLOG_AUDIT_FAILURE:
        return "AUDIT_FAILURE";
    default:
        return "INFORMATION";
    }
}

// Keeps an entry on one line: "a\r\nb" loses its carriage return and gets a backslash and an n for
// the line feed. Going byte by byte cannot split a character, since UTF-8 uses bytes below 0x80
// for ASCII alone.
std::string OneLine(std::u16string_view text) {
    std::string line;
    for (const char c : Utf16ToUtf8(text)) {
        if (c == '\n') {
            line += "\\n";
        } else if (c != '\r') {
            line += c;
        }
    }
    return line;
}

} // namespace

std::string EventLogFile() {
    return PrefixFile("eventlog.txt");
}

bool AppendEventLogEntry(WORD type, std::u16string_view source, WORD category, DWORD eventId,
                         std::u16string_view text) {
    const std::string line = std::string(TypeName(type)) + " " + OneLine(source) +
                             " category=" + std::to_string(category) + " id=" + std::to_string(eventId) +
                             ": " + OneLine(text) + "\n";
    // O_APPEND puts the write at the file's current end, whatever other processes have added since
    // the open. O_NOFOLLOW makes the open fail when the file itself is a symbolic link.
    UniqueFd file(
        ::open(EventLogFile().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
    // A failed open skips the write, and a write that takes fewer bytes than the line also counts
    // as failure.
    return file.Get() >= 0 &&
           ::write(file.Get(), line.data(), line.size()) == static_cast<ssize_t>(line.size());
}

} // namespace platform

HANDLE RegisterEventSourceW(LPCWSTR lpUNCServerName, LPCWSTR lpSourceName) {
    return platform::GuardLastError(nullptr, [&]() -> HANDLE {
        // An empty server name is taken as the local machine, just as null is.
        if ((lpUNCServerName != nullptr && *lpUNCServerName != 0) || lpSourceName == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        return platform::HandleTable::Instance().Insert(
            std::make_shared<platform::EventSource>(lpSourceName));
    });
}

BOOL DeregisterEventSource(HANDLE hEventLog) {
    // The type check comes first so that a handle of another kind of object is not closed here.
    if (platform::HandleTable::Instance().LookupAs<platform::EventSource>(hEventLog) == nullptr) {
        return FALSE;
    }
    return CloseHandle(hEventLog);
}

BOOL ReportEventW(HANDLE hEventLog, WORD wType, WORD wCategory, DWORD dwEventID, PSID, WORD wNumStrings,
                  DWORD, LPCWSTR* lpStrings, LPVOID) {
    return platform::GuardLastError(FALSE, [&]() -> BOOL {
        auto source = platform::HandleTable::Instance().LookupAs<platform::EventSource>(hEventLog);
        if (source == nullptr) {
            return FALSE;
        }
        if (wNumStrings > platform::kMaxStrings || (wNumStrings > 0 && lpStrings == nullptr)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        std::u16string text;
        for (WORD i = 0; i < wNumStrings; ++i) {
            // A null string counts as empty but keeps its place: "a", null, "b" become "a |  | b".
            text += i > 0 ? u" | " : u"";
            text += lpStrings[i] != nullptr ? lpStrings[i] : u"";
        }
        if (!platform::AppendEventLogEntry(wType, source->Name(), wCategory, dwEventID, text)) {
            SetLastError(ERROR_CANTWRITE);
            return FALSE;
        }
        return TRUE;
    });
}
