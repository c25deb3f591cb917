// Lock, open and Read requests of clients in other processes that cannot be served at once,
// parked in the order they came and answered later, while the main thread serves other requests:
// a lock when the scanner comes free (or with 170 when its time-out passes first), an open or a
// Read when the open that holds the device has returned. A Read that ran on top of another
// object's open would hold that open (and its client) for the whole job. A parked request waits
// on no thread's stack, so it never has to wait for a request that came after it. Locks are
// served in the order they came, and so are opens; a lock that can have the scanner goes before
// any open, as the driver's open itself takes a free device for as long as it flushes it. A
// parked request is served as its caller: with the rights its connection named when it came.
//
// The requests live on the service's main thread (the thread of the COM calls), which parks and
// serves them; any thread may wake them. They run no thread of their own. The main loop waits on
// WakeEvent with a time-out no longer than MillisecondsToNextDue and then serves them; while a
// call further up the main thread waits dispatching messages (a driver's open or Read), the
// message waits of that thread look at the due times and post the serve to the requests' window.
#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

#include "hal/service/scanner/connection/ParkedRequest.h"
#include "platform/win32.h"

class CParkedRequests {
public:
    // The tick count in milliseconds that time-outs are measured on.
    using Clock = std::function<ULONGLONG()>;
    // How often the first waiting lock asks the driver again: the scanner can come free without a
    // call of this service (another process, or the service's own button thread, held it).
    static constexpr DWORD kLockRetryMs = 50;

    explicit CParkedRequests(Clock clock);
    ~CParkedRequests();
    CParkedRequests(const CParkedRequests&) = delete;
    CParkedRequests& operator=(const CParkedRequests&) = delete;

    // Queues a request at the end; its answer comes from ServeWaiting, a withdrawal or Close.
    void Park(ParkedRequest request);
    // Whether a lock request waits (a new one queues behind it).
    bool HasWaitingLock();
    // Whether the object has a request waiting.
    bool HasWaiting(const IParkedScanner* pScanner);
    std::size_t Count();
    // The object's waiting lock was for a connection that goes now (its unlock or close):
    // answered hr. Its opens and Reads stay, to be answered in their turn as they find the object.
    void WithdrawLocks(const IParkedScanner* pScanner, HRESULT hr);
    // Every request of the object, answered hr: nobody is there for them any more.
    void WithdrawAll(const IParkedScanner* pScanner, HRESULT hr);
    // The scanner may have come free, or an open that held the device returned; any thread.
    void Wake();
    // Set from a Wake until the next ServeWaiting.
    HANDLE WakeEvent();
    // Until the next time-out of a waiting lock, or its next try at the scanner: 0 when one is due
    // now, INFINITE when nothing waits for a time.
    DWORD MillisecondsToNextDue();
    // Answers what can be answered now: every request whose client has gone, the first lock when
    // the scanner can be locked, every lock whose time-out has passed, then the opens in order
    // while no open runs further up this thread, then the Reads.
    void ServeWaiting();
    // The end of the main loop: what still waits is answered hr, and the requests' window and the
    // message waits' look at them go.
    void Close(HRESULT hr);

private:
    // One turn of the locks and opens; false when nothing changed.
    bool ServeOnce();
    // The first lock that the driver grants or whose time-out has passed, in order; false when
    // none.
    bool ServeLocks(ULONGLONG ullNow);
    // The first request of the kind, taken out of the queue unless an open runs further up this
    // thread's stack; false when none is taken.
    template <class Kind> bool TakeFirst(ParkedRequest* pRequest);
    bool ServeOpen();
    bool ServeRead();
    void AnswerGone();
    // The requests that taken chooses, out of the queue in their order.
    template <class Predicate> std::deque<ParkedRequest> TakeAll(Predicate taken);
    // Under the lock: the tick count of the next time-out, or of a lock's next try as well; ~0
    // when nothing waits for a time.
    ULONGLONG NextDueLocked(bool bWithTries) const;
    // The window that the message waits of the main thread post the serve to, and their look at
    // the due times, from the first request on; and their end once nothing waits.
    void StartPump();
    void StopPumpWhenIdle();
    void StopPump();
    static void PumpHook(void* pContext);
    static LRESULT CALLBACK WindowProcedure(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    const Clock m_Clock;
    std::mutex m_Mutex; // guards the queue, the next try and the event against waking threads
    std::deque<ParkedRequest> m_Requests;
    ULONGLONG m_ullNextLockTry = 0;
    HANDLE m_hWake = nullptr;
    std::atomic<bool> m_bWoken{false};
    // The main thread's part.
    HWND m_hWindow = nullptr;
    DWORD m_dwPumpThread = 0;
    bool m_bHooked = false;
    bool m_bServing = false;
    bool m_bServePosted = false;
};
