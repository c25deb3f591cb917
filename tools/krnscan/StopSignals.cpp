// CatchStopSignals: the handler notes the first SIGINT or SIGTERM and is taken back, so that a second one
// ends the program; StopSignalReceived and StopSignalName tell of it.
#include "tools/krnscan/StopSignals.h"

#include <signal.h>

#include <atomic>

namespace krnscan {
namespace {

// Written by the handler: a lock-free atomic is safe there.
std::atomic<int> g_stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

void NoteStopSignal(int signal) {
    int none = 0;
    g_stopSignal.compare_exchange_strong(none, signal);
}

} // namespace

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = NoteStopSignal;
    sigemptyset(&action.sa_mask);
    // Calls under way go on (the platform's waits retry on EINTR anyway); the handler is taken
    // back after the first signal, so that a second one ends the program.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

int StopSignalReceived() {
    return g_stopSignal.load();
}

const char* StopSignalName(int signal) {
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal";
}

} // namespace krnscan
