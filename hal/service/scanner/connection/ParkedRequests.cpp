// CParkedRequests: requests parked with their callers and due times, served in turn from the main thread's
// message, and given up when due or their client is gone.
#include "hal/service/scanner/connection/ParkedRequests.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "hal/service/scanner/connection/OpenInProgress.h"
#include "interfaces/KRNHAL.h"

namespace {

// The message that makes the main thread serve the parked requests from inside a wait that
// dispatches messages; its lParam is the requests.
constexpr UINT kServeParkedMessage = WM_USER + 0x5052;
// The due time of requests none of which waits for a time.
constexpr ULONGLONG kNothingDue = ~0ULL;

// Runs the request's work as its caller: a Read opens the client's buffers as the client could.
template <class Work> HRESULT AsCaller(const ParkedRequest& request, Work work) {
    std::optional<platform::ComCallScope> scope;
    if (request.caller.caller) {
        scope.emplace(*request.caller.caller, request.caller.channel);
    }
    return work();
}

} // namespace

ParkedCaller ParkedCaller::Current() {
    ParkedCaller parked;
    platform::ComCaller caller;
    if (platform::GetComCaller(&caller)) {
        parked.caller = caller;
        parked.channel = platform::ComCallScope::CurrentChannel();
    }
    return parked;
}

CParkedRequests::CParkedRequests(Clock clock) : m_Clock(std::move(clock)) {}

CParkedRequests::~CParkedRequests() {
    StopPump();
    std::deque<ParkedRequest> left;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        left = std::move(m_Requests);
        if (m_hWake != nullptr) {
            CloseHandle(m_hWake);
            m_hWake = nullptr;
        }
    }
}

void CParkedRequests::Park(ParkedRequest request) {
    if (auto* pLock = std::get_if<ParkedLock>(&request.what)) {
        pLock->ullDeadline = m_Clock() + pLock->dwTimeout;
    }
    StartPump();
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Requests.push_back(std::move(request));
}

bool CParkedRequests::HasWaitingLock() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return std::any_of(m_Requests.begin(), m_Requests.end(), [](const ParkedRequest& request) {
        return std::holds_alternative<ParkedLock>(request.what);
    });
}

bool CParkedRequests::HasWaiting(const IParkedScanner* pScanner) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return std::any_of(m_Requests.begin(), m_Requests.end(), [pScanner](const ParkedRequest& request) {
        return request.scanner.Get() == pScanner;
    });
}

std::size_t CParkedRequests::Count() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Requests.size();
}

template <class Predicate> std::deque<ParkedRequest> CParkedRequests::TakeAll(Predicate taken) {
    std::deque<ParkedRequest> requests;
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (auto it = m_Requests.begin(); it != m_Requests.end();) {
        if (taken(*it)) {
            requests.push_back(std::move(*it));
            it = m_Requests.erase(it);
        } else {
            ++it;
        }
    }
    return requests;
}

void CParkedRequests::WithdrawLocks(const IParkedScanner* pScanner, HRESULT hr) {
    for (ParkedRequest& request : TakeAll([pScanner](const ParkedRequest& waiting) {
             return waiting.scanner.Get() == pScanner && std::holds_alternative<ParkedLock>(waiting.what);
         })) {
        request.answer->Complete(hr);
    }
}

void CParkedRequests::WithdrawAll(const IParkedScanner* pScanner, HRESULT hr) {
    for (ParkedRequest& request :
         TakeAll([pScanner](const ParkedRequest& waiting) { return waiting.scanner.Get() == pScanner; })) {
        request.answer->Complete(hr);
    }
}

void CParkedRequests::Wake() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Requests.empty()) {
        return;
    }
    m_bWoken = true;
    if (m_hWake == nullptr) {
        m_hWake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    if (m_hWake != nullptr) {
        SetEvent(m_hWake);
    }
}

HANDLE CParkedRequests::WakeEvent() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_hWake == nullptr) {
        m_hWake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    return m_hWake;
}

ULONGLONG CParkedRequests::NextDueLocked(bool bWithTries) const {
    ULONGLONG ullDue = kNothingDue;
    for (const ParkedRequest& request : m_Requests) {
        if (const auto* pLock = std::get_if<ParkedLock>(&request.what)) {
            ullDue = std::min({ullDue, pLock->ullDeadline, bWithTries ? m_ullNextLockTry : kNothingDue});
        }
    }
    return ullDue;
}

DWORD CParkedRequests::MillisecondsToNextDue() {
    const ULONGLONG ullNow = m_Clock();
    std::lock_guard<std::mutex> lock(m_Mutex);
    const ULONGLONG ullDue = NextDueLocked(true);
    if (ullDue == kNothingDue) {
        return INFINITE;
    }
    if (ullDue <= ullNow) {
        return 0;
    }
    return static_cast<DWORD>(std::min<ULONGLONG>(ullDue - ullNow, INFINITE - 1));
}

void CParkedRequests::ServeWaiting() {
    // An open served here dispatches messages: a serve asked for meanwhile is done by this loop.
    if (m_bServing) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bWoken = false;
        if (m_hWake != nullptr) {
            ResetEvent(m_hWake);
        }
    }
    m_bServePosted = false;
    m_bServing = true;
    while (ServeOnce()) {
    }
    m_bServing = false;
    // A Read runs outside that loop: it dispatches messages for as long as its job takes, and
    // what is parked meanwhile is served by them as usual.
    while (ServeRead()) {
    }
    StopPumpWhenIdle();
}

void CParkedRequests::AnswerGone() {
    // Nobody waits for these any more; their objects go with the answers.
    for (ParkedRequest& request :
         TakeAll([](const ParkedRequest& waiting) { return waiting.answer->CallerGone(); })) {
        request.answer->Complete(E_ABORT);
    }
}

bool CParkedRequests::ServeOnce() {
    AnswerGone();
    // The locks first: the driver's open takes the free device for a while itself, so an open
    // served before a waiting lock would hold off the lock the scanner has just come free for.
    return ServeLocks(m_Clock()) || ServeOpen();
}

bool CParkedRequests::ServeLocks(ULONGLONG ullNow) {
    bool bLockTried = false;
    for (std::size_t i = 0;; ++i) {
        ParkedRequest request;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (i >= m_Requests.size()) {
                return false;
            }
            ParkedRequest& waiting = m_Requests[i];
            const auto* pLock = std::get_if<ParkedLock>(&waiting.what);
            if (pLock == nullptr) {
                continue;
            }
            // Only the first lock asks the driver: none behind it gets the scanner first.
            if (bLockTried && ullNow < pLock->ullDeadline) {
                continue;
            }
            bLockTried = true;
            request = std::move(waiting);
            m_Requests.erase(m_Requests.begin() + static_cast<std::ptrdiff_t>(i));
        }
        const ParkedLock& what = std::get<ParkedLock>(request.what);
        const HRESULT hr = AsCaller(request, [&] { return request.scanner->LockNow(what.dwOwner); });
        if (hr == KRNHAL_E_BUSY && ullNow < what.ullDeadline) {
            // Still held by another connection: back to its place, to ask again a moment later.
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_ullNextLockTry = ullNow + kLockRetryMs;
            m_Requests.insert(m_Requests.begin() + static_cast<std::ptrdiff_t>(i), std::move(request));
            continue;
        }
        request.answer->Complete(hr);
        return true;
    }
}

template <class Kind> bool CParkedRequests::TakeFirst(ParkedRequest* pRequest) {
    // What waits for an open further up this thread's stack waits on.
    if (COpenInProgress::OnThisThread()) {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto it = std::find_if(m_Requests.begin(), m_Requests.end(), [](const ParkedRequest& waiting) {
        return std::holds_alternative<Kind>(waiting.what);
    });
    if (it == m_Requests.end()) {
        return false;
    }
    *pRequest = std::move(*it);
    m_Requests.erase(it);
    return true;
}

bool CParkedRequests::ServeOpen() {
    ParkedRequest request;
    if (!TakeFirst<ParkedOpen>(&request)) {
        return false;
    }
    request.answer->Complete(AsCaller(request, [&] { return request.scanner->OpenNow(); }));
    return true;
}

bool CParkedRequests::ServeRead() {
    ParkedRequest request;
    if (!TakeFirst<ParkedRead>(&request)) {
        return false;
    }
    ParkedRead& read = std::get<ParkedRead>(request.what);
    request.answer->Complete(AsCaller(request, [&] {
        return request.scanner->ReadNow(read.bstrRaster, read.bstrMeta, read.lSessionBoundary);
    }));
    return true;
}

void CParkedRequests::Close(HRESULT hr) {
    StopPump();
    for (ParkedRequest& request : TakeAll([](const ParkedRequest&) { return true; })) {
        request.answer->Complete(hr);
    }
}

void CParkedRequests::StartPump() {
    if (m_hWindow == nullptr) {
        m_hWindow = platform::CreateMessageWindow(&CParkedRequests::WindowProcedure);
        m_dwPumpThread = m_hWindow != nullptr ? GetCurrentThreadId() : 0;
    }
    if (!m_bHooked && m_hWindow != nullptr && m_dwPumpThread == GetCurrentThreadId()) {
        platform::SetMessagePumpHook(&CParkedRequests::PumpHook, this);
        m_bHooked = true;
    }
}

void CParkedRequests::StopPumpWhenIdle() {
    if (m_bHooked && m_dwPumpThread == GetCurrentThreadId() && Count() == 0) {
        platform::SetMessagePumpHook(nullptr, nullptr);
        m_bHooked = false;
    }
}

void CParkedRequests::StopPump() {
    if (m_dwPumpThread != GetCurrentThreadId()) {
        return; // the window and the look go with their thread
    }
    if (m_bHooked) {
        platform::SetMessagePumpHook(nullptr, nullptr);
        m_bHooked = false;
    }
    if (m_hWindow != nullptr) {
        DestroyWindow(m_hWindow);
        m_hWindow = nullptr;
    }
    m_dwPumpThread = 0;
}

void CParkedRequests::PumpHook(void* pContext) {
    auto* pRequests = static_cast<CParkedRequests*>(pContext);
    // Runs in every message wait of the main thread while something is parked: a wait that
    // dispatches messages serves what has come due once the serve is posted. Such a wait is a
    // call further up that holds the device (an open, a Read): a lock's next try could not have
    // it, only a time-out or a wake is worth the serve. Nor is one posted again before it ran, nor
    // while a serve further up runs (which goes on once that call returns): every message makes
    // the driver's wait start another slice of its own.
    if (pRequests->m_bServing || pRequests->m_bServePosted) {
        return;
    }
    bool bDue = pRequests->m_bWoken.load();
    if (!bDue) {
        const ULONGLONG ullNow = pRequests->m_Clock();
        std::lock_guard<std::mutex> lock(pRequests->m_Mutex);
        bDue = pRequests->NextDueLocked(false) <= ullNow;
    }
    if (bDue &&
        PostMessageW(pRequests->m_hWindow, kServeParkedMessage, 0, reinterpret_cast<LPARAM>(pRequests))) {
        pRequests->m_bServePosted = true;
    }
}

LRESULT CALLBACK CParkedRequests::WindowProcedure(HWND, UINT uMsg, WPARAM, LPARAM lParam) {
    if (uMsg == kServeParkedMessage && lParam != 0) {
        reinterpret_cast<CParkedRequests*>(lParam)->ServeWaiting();
    }
    return 0;
}
