// An emitter whose Emit can be held on demand, so that a test keeps a line in flight: the test
// loads the same library by its path and calls the control exports.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "interfaces/OrvDiagConfig.h"
#include "platform/winapi/module_export.h"

namespace {

std::mutex g_mutex;
std::condition_variable g_changed;
bool g_bBlocking = false;
int g_nInside = 0;
int g_nCalls = 0;

// However a test goes, a held line is let go after this much real time.
constexpr auto kHoldLimit = std::chrono::seconds(60);

} // namespace

KRN_EXPORT void Emit(LPWSTR, LONG, DWORD, DWORD, LPWSTR, LPWSTR, LPWSTR) {
    std::unique_lock<std::mutex> lock(g_mutex);
    ++g_nCalls;
    ++g_nInside;
    g_changed.notify_all();
    g_changed.wait_for(lock, kHoldLimit, [] { return !g_bBlocking; });
    --g_nInside;
    g_changed.notify_all();
}

KRN_EXPORT void SetEmitBlocking(BOOL bBlocking) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_bBlocking = bBlocking != FALSE;
    g_changed.notify_all();
}

// True once a line is held inside Emit (waits at most the real milliseconds given).
KRN_EXPORT BOOL WaitEmitHeld(DWORD dwMilliseconds) {
    std::unique_lock<std::mutex> lock(g_mutex);
    return g_changed.wait_for(lock, std::chrono::milliseconds(dwMilliseconds), [] { return g_nInside > 0; })
               ? TRUE
               : FALSE;
}

KRN_EXPORT LONG EmitHeldCount() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_nInside;
}

static_assert(std::is_same_v<decltype(&Emit), OrvDiagEmitProc>);
