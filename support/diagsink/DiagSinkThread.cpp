// StartDiagSink and StopDiagSink, the thread that runs the sink and publishes it, and the module pinned while
// a stop is abandoned.
#include "support/diagsink/DiagSinkThread.h"

#include <memory>
#include <mutex>
#include <vector>

#include "platform/win32.h"
#include "support/diagsink/DiagSink.h"
#include "support/diagsink/DiagSinkState.h"
#include "support/utilities/MessageWait.h"
#include "support/utilities/ScopedLock.h"

namespace {

constexpr DWORD kStopTimeoutMs = 10000;
// How long a stopping thread waits for log calls and change events still inside its sink before
// it gives up and leaves the sink in place rather than destroy it under them.
constexpr DWORD kCallDrainTimeoutMs = 60000;

using StatePtr = std::shared_ptr<DiagSinkThreadState>;

// Start and stop come from any thread of the driver. Recursive: a window message dispatched while
// one of them waits may call the other.
std::recursive_mutex& StartStopLock() {
    static std::recursive_mutex lock;
    return lock;
}

// The run that StartDiagSink began and StopDiagSink has not yet ended.
StatePtr g_pState;

// Guards the holder against two runs' threads: a thread withdraws only the sink it published.
constinit std::mutex g_publishLock;

// Runs whose thread did not stop in time; made by the first. Never freed: such a thread may still
// use its state while the process ends, and the module is pinned then.
std::vector<StatePtr>* g_pAbandonedRuns = nullptr;

void Publish(DiagSinkThreadState& state, _OrvDiagSink* pSink) {
    std::lock_guard<std::mutex> lock(g_publishLock);
    GetProcessLogObject()->Set(pSink);
    state.pPublished = pSink;
}

void Unpublish(DiagSinkThreadState& state, _OrvDiagSink* pSink) {
    std::lock_guard<std::mutex> lock(g_publishLock);
    CLogInterfacePtr* pHolder = GetProcessLogObject();
    if (pSink != nullptr && pHolder->Get() == pSink) {
        pHolder->Set(nullptr);
    }
    state.pPublished = nullptr;
}

// Waits for the ready event, or for the thread's end should it end without it.
void WaitUntilReady(HANDLE hReady, HANDLE hThread) {
    const HANDLE handles[2] = {hReady, hThread};
    for (;;) {
        const DWORD dwResult = MsgWaitForMultipleObjects(2, handles, FALSE, INFINITE, QS_ALLINPUT);
        if (dwResult != WAIT_OBJECT_0 + 2) {
            return;
        }
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

void EndSink(DiagSinkThreadState& state, _OrvDiagSink* pSink) {
    {
        CScopedLock lock(&state.csDiag);
        Unpublish(state, pSink);
        if (pSink != nullptr) {
            pSink->Close();
        }
    }
    if (pSink == nullptr) {
        return;
    }
    // Outside the diagnostics lock: a change event waiting for it must be able to see the sink
    // closing and leave. A line or a registration that fetched the sink before the withdrawal
    // holds it until it returns.
    if (!GetProcessLogObject()->Withdraw(pSink, kCallDrainTimeoutMs) ||
        !pSink->WaitUntilIdle(kCallDrainTimeoutMs)) {
        OutputDebugStringW(u"Diagnostics sink: calls still in flight, the sink is left in place\n");
        return;
    }
    CScopedLock lock(&state.csDiag);
    try {
        delete pSink;
    } catch (...) {
        // Nothing of a failed destruction reaches the thread's end.
    }
}

DWORD WINAPI DiagSinkThreadProc(LPVOID lpParameter) {
    const StatePtr state = std::move(*static_cast<StatePtr*>(lpParameter));
    delete static_cast<StatePtr*>(lpParameter);

    // The thread's message queue is made now, not at its end: a module being unloaded stops this
    // thread while it holds the host loader's lock, which a first use at the end would need.
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);

    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
        SetEvent(state->hReadyEvent.load());
        return 0;
    }
    _OrvDiagSink* pSink = nullptr;
    {
        CScopedLock lock(&state->csDiag);
        try {
            pSink = new _OrvDiagSink(state->strCompany.c_str(), state->strModule.c_str(), state.get());
        } catch (...) {
            pSink = nullptr;
        }
        if (pSink != nullptr && pSink->HasServer()) {
            Publish(*state, pSink);
        }
    }
    SetEvent(state->hReadyEvent.load());

    if (pSink != nullptr && pSink->HasServer()) {
        WaitWithMessageLoop(state->hStopEvent.load(), INFINITE);
    }
    EndSink(*state, pSink);
    CoUninitialize();
    return 0;
}

// A thread past its time keeps running on its own state.
void AbandonRun(const StatePtr& state) {
    if (g_pAbandonedRuns == nullptr) {
        g_pAbandonedRuns = new std::vector<StatePtr>();
    }
    g_pAbandonedRuns->push_back(state);
}

// Its module must then stay mapped. Taken outside the start-and-stop lock: the loader holds its
// own lock while an unloading module stops its thread, which takes the start-and-stop lock.
void PinThisModule() {
    HMODULE hSelf = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&DiagSinkThreadProc), &hSelf);
    OutputDebugStringW(
        u"Diagnostics thread did not end within 10000 ms; it is left to finish, the module stays loaded\n");
}

// The module's unload (or the process's end) stops the thread before its code and its statics
// go. Made on the first start, before the thread, and after the feature map that the thread's
// configuration loads write: statics are destroyed in the reverse order of their making.
struct DiagSinkUnloadGuard {
    DiagSinkUnloadGuard() { InitializeFeatureMap(); }
    ~DiagSinkUnloadGuard() {
        StopDiagSink();
        // The holder deletes what it still holds; a sink of a thread that did not stop is taken
        // out of it, as that thread may still be inside it.
        std::lock_guard<std::mutex> lock(g_publishLock);
        if (g_pAbandonedRuns == nullptr) {
            return;
        }
        CLogInterfacePtr* pHolder = GetProcessLogObject();
        for (const StatePtr& state : *g_pAbandonedRuns) {
            if (state->pPublished != nullptr && pHolder->Get() == state->pPublished) {
                pHolder->Set(nullptr);
            }
        }
    }
};

void EnsureUnloadGuard() {
    static DiagSinkUnloadGuard guard;
}

} // namespace

void StartDiagSink(const WCHAR* pszCompany, const WCHAR* pszModule) {
    std::lock_guard<std::recursive_mutex> serial(StartStopLock());
    if (g_pState != nullptr) {
        return;
    }
    StatePtr state;
    try {
        state = std::make_shared<DiagSinkThreadState>(pszCompany != nullptr ? pszCompany : u"",
                                                      pszModule != nullptr ? pszModule : u"");
    } catch (...) {
        return;
    }
    state->hStopEvent.store(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    state->hReadyEvent.store(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (state->hStopEvent.load() == nullptr || state->hReadyEvent.load() == nullptr) {
        return; // the state closes what was made
    }
    auto* pThreadRef = new (std::nothrow) StatePtr(state);
    if (pThreadRef == nullptr) {
        return;
    }
    EnsureUnloadGuard();
    HANDLE hThread = CreateThread(nullptr, 0, DiagSinkThreadProc, pThreadRef, 0, nullptr);
    if (hThread == nullptr) {
        delete pThreadRef;
        return;
    }
    state->hThread.store(hThread);
    g_pState = state;

    WaitUntilReady(state->hReadyEvent.load(), hThread);
    if (HANDLE hReady = state->hReadyEvent.exchange(nullptr)) {
        CloseHandle(hReady);
    }
}

void StopDiagSink() {
    bool bAbandoned = false;
    {
        std::lock_guard<std::recursive_mutex> serial(StartStopLock());
        const StatePtr state = std::move(g_pState);
        g_pState = nullptr;
        if (state == nullptr) {
            return;
        }
        HANDLE hThread = state->hThread.load();
        if (state->hStopEvent.load() != nullptr && hThread != nullptr) {
            SetEvent(state->hStopEvent.load());
            const DWORD dwResult = WaitWithMessageLoop(hThread, kStopTimeoutMs);
            DWORD dwExitCode = 0;
            if (dwResult != WAIT_OBJECT_0 && GetExitCodeThread(hThread, &dwExitCode) &&
                dwExitCode == STILL_ACTIVE) {
                AbandonRun(state);
                bAbandoned = true;
            }
        }
        // Otherwise the thread has ended: the last reference closes its handle and its stop
        // event and deletes the diagnostics lock.
    }
    if (bAbandoned) {
        PinThisModule();
    }
}
