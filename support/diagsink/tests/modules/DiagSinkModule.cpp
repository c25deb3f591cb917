// A module with a support library of its own, as a deliverable carries it: its own holder, its own
// diagnostics thread, started and stopped through its exports.
#include <string>

#include "platform/kernel32/process/threads.h"
#include "support/diagsink/DiagSinkThread.h"
#include "support/log/LogInterface.h"

#define DIAGSINKMOD_EXPORT extern "C" __attribute__((visibility("default")))

DIAGSINKMOD_EXPORT void ModuleStartDiagSink(const WCHAR* pszCompany, const WCHAR* pszModule) {
    StartDiagSink(pszCompany, pszModule);
}

DIAGSINKMOD_EXPORT void ModuleStopDiagSink() {
    StopDiagSink();
}

DIAGSINKMOD_EXPORT BOOL ModuleHasLogObject() {
    return GetProcessLogObject()->Get() != nullptr ? TRUE : FALSE;
}

// One line under the feature through the module's log object, whatever its level; false when the
// module has no log object.
DIAGSINKMOD_EXPORT BOOL ModuleLogLine(const WCHAR* pszFeature, const WCHAR* pszText) {
    CLogInterface* pLog = GetProcessLogObject()->Get();
    if (pLog == nullptr) {
        return FALSE;
    }
    pLog->LogEntry(LogEntryInfo, GetCurrentProcessId(), GetCurrentThreadId(), CLogInterface::GetTimeStamp().c_str(),
                   pszFeature, pszText);
    return TRUE;
}
