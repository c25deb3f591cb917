// A module with a support library of its own, as a deliverable carries it: its own holder, its own
// diagnostics thread, started and stopped through its exports, and threads of its own that log.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel32/process/threads.h"
#include "platform/winapi/module_export.h"
#include "support/diagsink/DiagSinkThread.h"
#include "support/log/FuncTrace.h"
#include "support/log/LogClient.h"
#include "support/log/LogInterface.h"
#include "support/log/LogLine.h"

KRN_EXPORT void ModuleStartDiagSink(const WCHAR* pszCompany, const WCHAR* pszModule) {
    StartDiagSink(pszCompany, pszModule);
}

KRN_EXPORT void ModuleStopDiagSink() {
    StopDiagSink();
}

KRN_EXPORT BOOL ModuleHasLogObject() {
    return GetProcessLogObject()->Get() != nullptr ? TRUE : FALSE;
}

// One line under the feature through the module's log object, whatever its level; false when the
// module has no log object.
KRN_EXPORT BOOL ModuleLogLine(const WCHAR* pszFeature, const WCHAR* pszText) {
    const CLogObjectHold pLog = GetProcessLogObject()->Hold();
    if (!pLog) {
        return FALSE;
    }
    pLog->LogEntry(LogEntryInfo, GetCurrentProcessId(), GetCurrentThreadId(),
                   CLogInterface::GetTimeStamp().c_str(), pszFeature, pszText);
    return TRUE;
}

namespace {

// A logging class of the module with a traced operation, as the driver's classes are written.
class CBusyClient : public CLogClient {
public:
    CBusyClient() : CLogClient(u"Busy") {}

    void TracedWork() {
        CFuncTraceHolder trace(BeginFuncTrace(*this, u"CBusyClient::TracedWork"));
        KRN_LOG_INFO(*this, u"busy %d", 1);
    }
};

std::atomic<bool> g_bBusyStop{false};
std::vector<std::thread> g_busyThreads;

} // namespace

// Threads of the module that log and trace until ModuleStopBusyThreads.
KRN_EXPORT void ModuleStartBusyThreads(int nThreads) {
    g_bBusyStop = false;
    for (int n = 0; n < nThreads; ++n) {
        g_busyThreads.emplace_back([] {
            CBusyClient client;
            while (!g_bBusyStop.load()) {
                client.TracedWork();
            }
        });
    }
}

KRN_EXPORT void ModuleStopBusyThreads() {
    g_bBusyStop = true;
    for (std::thread& thread : g_busyThreads) {
        thread.join();
    }
    g_busyThreads.clear();
}
