#include "hal/service/scanner/connection/ParkedRequests.h"

#include <algorithm>
#include <utility>

#include "hal/service/scanner/connection/OpenInProgress.h"
#include "interfaces/KRNHAL.h"
#include "platform/kernel32/clock.h"

namespace {

// The message that makes the main thread serve the parked requests.
constexpr UINT kServeParkedMessage = WM_USER + 0x5052;
// How often waiting locks try again and look at their time-outs: the scanner can come free
// without a call of this service (the service's own button thread holds it for a moment).
constexpr DWORD kTickMs = 50;

} // namespace

CParkedRequests& ProcessParkedRequests() {
    static auto* requests = new CParkedRequests; // the tick thread outlives static destruction
    return *requests;
}

void CParkedRequests::Park(Request request) {
    StartTicking();
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Requests.push_back(std::move(request));
}

bool CParkedRequests::HasWaitingLock() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return std::any_of(m_Requests.begin(), m_Requests.end(),
                       [](const Request& request) { return request.kind == Kind::Lock; });
}

bool CParkedRequests::HasWaiting(const CKRNHALScannerBase* pScanner) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return std::any_of(m_Requests.begin(), m_Requests.end(),
                       [pScanner](const Request& request) { return request.scanner.Get() == pScanner; });
}

void CParkedRequests::Withdraw(const CKRNHALScannerBase* pScanner, HRESULT hr) {
    std::deque<Request> withdrawn;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (auto it = m_Requests.begin(); it != m_Requests.end();) {
            if (it->scanner.Get() == pScanner) {
                withdrawn.push_back(std::move(*it));
                it = m_Requests.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (Request& request : withdrawn) {
        request.answer->Complete(hr);
    }
}

void CParkedRequests::Wake() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_hWindow != nullptr && !m_Requests.empty()) {
        PostMessageW(m_hWindow, kServeParkedMessage, 0, 0);
    }
}

void CParkedRequests::ServeWaiting() {
    // An open served here dispatches messages: a serve asked for meanwhile is done by this loop.
    if (m_bServing) {
        return;
    }
    m_bServing = true;
    while (ServeOnce()) {
    }
    m_bServing = false;
    // A Read runs outside that loop: it dispatches messages for as long as its job takes, and
    // what is parked meanwhile is served by them as usual.
    while (ServeRead()) {
    }
}

std::deque<CParkedRequests::Request> CParkedRequests::TakeGone() {
    std::deque<Request> gone;
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (auto it = m_Requests.begin(); it != m_Requests.end();) {
        if (it->answer->CallerGone()) {
            gone.push_back(std::move(*it));
            it = m_Requests.erase(it);
        } else {
            ++it;
        }
    }
    return gone;
}

bool CParkedRequests::ServeOnce() {
    // Nobody waits for these any more; their objects go with the answers.
    for (Request& request : TakeGone()) {
        request.answer->Complete(E_ABORT);
    }
    // The locks first: the driver's open takes the free device for a while itself, so an open
    // served before a waiting lock would hold off the lock the scanner has just come free for.
    return ServeLocks(GetTickCount64()) || ServeOpen();
}

bool CParkedRequests::ServeLocks(ULONGLONG ullNow) {
    bool bLockTried = false;
    for (std::size_t i = 0;; ++i) {
        Request request;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (i >= m_Requests.size()) {
                return false;
            }
            Request& waiting = m_Requests[i];
            if (waiting.kind != Kind::Lock) {
                continue;
            }
            // Only the first lock asks the driver: none behind it gets the scanner first.
            const bool bTry = !bLockTried;
            if (!bTry && ullNow < waiting.ullDeadline) {
                continue;
            }
            bLockTried = true;
            request = std::move(waiting);
            m_Requests.erase(m_Requests.begin() + static_cast<std::ptrdiff_t>(i));
        }
        const HRESULT hr = request.scanner->LockNow(request.dwOwner);
        if (hr == KRNHAL_E_BUSY && ullNow < request.ullDeadline) {
            // Still held by another connection: back to its place at the front.
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Requests.insert(m_Requests.begin() + static_cast<std::ptrdiff_t>(i), std::move(request));
            continue;
        }
        request.answer->Complete(hr);
        return true;
    }
}

bool CParkedRequests::TakeFirst(Kind kind, Request* pRequest) {
    // What waits for an open further up this thread's stack waits on.
    if (COpenInProgress::OnThisThread()) {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto it = std::find_if(m_Requests.begin(), m_Requests.end(),
                                 [kind](const Request& waiting) { return waiting.kind == kind; });
    if (it == m_Requests.end()) {
        return false;
    }
    *pRequest = std::move(*it);
    m_Requests.erase(it);
    return true;
}

bool CParkedRequests::ServeOpen() {
    Request request;
    if (!TakeFirst(Kind::Open, &request)) {
        return false;
    }
    request.answer->Complete(request.scanner->OpenNow());
    return true;
}

bool CParkedRequests::ServeRead() {
    Request request;
    if (!TakeFirst(Kind::Read, &request)) {
        return false;
    }
    request.answer->Complete(
        request.scanner->raw_Read(request.bstrRaster, request.bstrMeta, request.lSessionBoundary));
    return true;
}

void CParkedRequests::StartTicking() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_hWindow == nullptr) {
        m_hWindow = platform::CreateMessageWindow(&CParkedRequests::WindowProcedure);
    }
    if (m_hTickThread == nullptr && m_hWindow != nullptr) {
        m_hTickThread = CreateThread(nullptr, 0, &CParkedRequests::TickThread, this, 0, nullptr);
    }
}

LRESULT CALLBACK CParkedRequests::WindowProcedure(HWND, UINT uMsg, WPARAM, LPARAM) {
    if (uMsg == kServeParkedMessage) {
        ProcessParkedRequests().ServeWaiting();
    }
    return 0;
}

DWORD WINAPI CParkedRequests::TickThread(LPVOID pContext) {
    auto* pRequests = static_cast<CParkedRequests*>(pContext);
    // Lives as long as the process; each turn is one bounded pause.
    for (;;) {
        Sleep(kTickMs);
        pRequests->Wake();
    }
}
