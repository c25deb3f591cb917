// Lock, open and Read requests of clients in other processes that cannot be served at once, parked
// in the order they came and answered later, while the main thread serves other requests: a lock
// when the scanner comes free (or with 170 when its time-out passes first), an open or a Read when
// the open that holds the device has returned. A Read that ran on top of another object's open
// would hold that open (and its client) for the whole job. A parked request waits on no thread's stack, so it
// never has to wait for a request that came after it. Locks are served in the order they came,
// and so are opens; a lock that can have the scanner goes before any open, as the driver's open
// itself takes a free device for as long as it flushes it.
//
// Everything here runs on the service's main thread (the thread of the COM calls), but for the
// tick thread, which only posts the message that makes the main thread look again.
#pragma once

#include <deque>
#include <memory>
#include <mutex>

#include "hal/service/scanner/CKRNHALScanner.h"
#include "platform/atl/ccombstr.h"
#include "platform/ole32/remote/deferred_answer.h"
#include "platform/win32.h"

class CParkedRequests {
public:
    enum class Kind { Lock, Open, Read };

    struct Request {
        Kind kind = Kind::Lock;
        CKRNHALScannerRef scanner;
        std::shared_ptr<platform::DeferredAnswer> answer;
        // A lock's owner process and the tick count at which its wait ends.
        DWORD dwOwner = 0;
        ULONGLONG ullDeadline = 0;
        // A Read's arguments.
        CComBSTR bstrRaster{};
        CComBSTR bstrMeta{};
        LONG lSessionBoundary = 0;
    };

    // Queues a request at the end; its answer comes from ServeWaiting or Withdraw.
    void Park(Request request);
    // Whether a lock request waits (a new one queues behind it).
    bool HasWaitingLock();
    // Whether the object has a request waiting.
    bool HasWaiting(const CKRNHALScannerBase* pScanner);
    // Answers the object's waiting requests with hr (its close, its open, its release).
    void Withdraw(const CKRNHALScannerBase* pScanner, HRESULT hr);
    // Asks the main thread to look again soon (the scanner may have come free).
    void Wake();
    // Answers what can be answered now: the first lock when the scanner can be locked, every
    // lock whose time-out has passed, then the opens in order while no open runs, then the Reads.
    void ServeWaiting();

private:
    // The message window on the main thread and the tick thread, made with the first request.
    void StartTicking();
    static LRESULT CALLBACK WindowProcedure(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    static DWORD WINAPI TickThread(LPVOID pContext);
    // One turn of ServeWaiting; false when nothing changed.
    bool ServeOnce();
    // The first lock that the driver grants or whose time-out has passed, in order; false when
    // none.
    bool ServeLocks(ULONGLONG ullNow);
    // The first open, unless an open runs further up this thread's stack; false when none.
    bool ServeOpen();
    // The first Read, unless an open runs further up this thread's stack; false when none.
    bool ServeRead();
    // Takes the first request of the kind out of the queue, unless an open runs further up this
    // thread's stack; false when none is taken.
    bool TakeFirst(Kind kind, Request* pRequest);
    std::deque<Request> TakeGone();

    std::mutex m_Mutex; // guards the queue and the window against the tick thread
    std::deque<Request> m_Requests;
    HWND m_hWindow = nullptr;
    HANDLE m_hTickThread = nullptr;
    bool m_bServing = false;
};

// The service process's parked requests.
CParkedRequests& ProcessParkedRequests();
