// A driver open running on the calling thread. The driver holds the device's exclusive-use
// semaphore while it opens the device, and the device waits of that open dispatch the thread's
// messages: on the service's main thread, further clients' calls run on top of it. Such a call
// that waits for the semaphore (another object's open or lock) cannot get it before the outer open
// returns, and the outer open cannot return before the nested call has: it would only stall until
// its time-out. Those calls answer busy at once instead.
#pragma once

class COpenInProgress {
public:
    COpenInProgress();
    ~COpenInProgress();
    COpenInProgress(const COpenInProgress&) = delete;
    COpenInProgress& operator=(const COpenInProgress&) = delete;

    // Whether a driver open is running further up the calling thread's stack.
    static bool OnThisThread();
};
