// The state of one run of the diagnostics thread: what StartDiagSink makes and StopDiagSink
// releases. The thread holds a reference of its own, so a thread that does not stop in time keeps
// its events, its lock and its names while it still runs.
#pragma once

#include <atomic>
#include <string>

#include "platform/win32.h"

class _OrvDiagSink;

struct DiagSinkThreadState {
    DiagSinkThreadState(std::u16string company, std::u16string module)
        : strCompany(std::move(company)), strModule(std::move(module)) {
        InitializeCriticalSection(&csDiag);
    }
    ~DiagSinkThreadState() {
        for (HANDLE handle : {hThread.load(), hStopEvent.load(), hReadyEvent.load()}) {
            if (handle != nullptr) {
                CloseHandle(handle);
            }
        }
        DeleteCriticalSection(&csDiag);
    }
    DiagSinkThreadState(const DiagSinkThreadState&) = delete;
    DiagSinkThreadState& operator=(const DiagSinkThreadState&) = delete;

    // A configuration change is followed only while both are held.
    bool HasStopEventAndThread() const { return hStopEvent.load() != nullptr && hThread.load() != nullptr; }

    // The diagnostics lock: publication, unpublication and destruction of the sink, and the
    // handling of change events. Taken before the sink's own lock.
    CRITICAL_SECTION csDiag;
    const std::u16string strCompany;
    const std::u16string strModule;
    std::atomic<HANDLE> hStopEvent{nullptr};
    std::atomic<HANDLE> hReadyEvent{nullptr};
    std::atomic<HANDLE> hThread{nullptr};
    // The sink this run published in the module's holder; guarded by the publication lock.
    _OrvDiagSink* pPublished = nullptr;
};
