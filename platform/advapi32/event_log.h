// The event log: each report is one line appended to the file "eventlog.txt" in the prefix,
//     <type> <source> category=<n> id=<n>: <strings joined by " | ">
// with the type "ERROR", "WARNING", "INFORMATION", "AUDIT_SUCCESS" or "AUDIT_FAILURE", and line
// breaks inside a string written as "\n". The lines of one process never interleave with
// another's: each is one append.
#pragma once

#include <string>
#include <string_view>

#include "platform/advapi32/security.h"
#include "platform/winapi/types.h"

constexpr WORD EVENTLOG_SUCCESS = 0x0000;
constexpr WORD EVENTLOG_ERROR_TYPE = 0x0001;
constexpr WORD EVENTLOG_WARNING_TYPE = 0x0002;
constexpr WORD EVENTLOG_INFORMATION_TYPE = 0x0004;
constexpr WORD EVENTLOG_AUDIT_SUCCESS = 0x0008;
constexpr WORD EVENTLOG_AUDIT_FAILURE = 0x0010;

// lpUNCServerName must be null (the local machine; ERROR_INVALID_PARAMETER otherwise).
HANDLE RegisterEventSourceW(LPCWSTR lpUNCServerName, LPCWSTR lpSourceName);
BOOL DeregisterEventSource(HANDLE hEventLog);
// lpUserSid and the raw data are not written; at most 256 strings.
BOOL ReportEventW(HANDLE hEventLog, WORD wType, WORD wCategory, DWORD dwEventID, PSID lpUserSid,
                  WORD wNumStrings, DWORD dwDataSize, LPCWSTR* lpStrings, LPVOID lpRawData);

namespace platform {

std::string EventLogFile();
// Appends one entry (type word as above) for the source; false when the file cannot be written.
bool AppendEventLogEntry(WORD type, std::u16string_view source, WORD category, DWORD eventId,
                         std::u16string_view text);

} // namespace platform
