// The list of client scanner objects, the clients that turned the service's button polling off,
// the sweep of the objects whose owner process has ended, and the fan-out of events.
#include "hal/service/CKRNHALQL8872ServiceModule.h"

#include <algorithm>

#include "support/log/FuncTrace.h"
#include "support/utilities/ScopedLock.h"

namespace {

// Whether the process still runs: one that cannot be opened counts as ended.
bool IsProcessRunning(DWORD dwProcessId) {
    HANDLE hProcess = OpenProcess(SYNCHRONIZE, FALSE, dwProcessId);
    if (hProcess == nullptr) {
        return false;
    }
    // A process handle becomes signalled when the process ends, so a zero timeout only polls:
    // WAIT_TIMEOUT means still running, and any other answer counts as ended.
    const bool bRunning = WaitForSingleObject(hProcess, 0) == WAIT_TIMEOUT;
    CloseHandle(hProcess);
    return bRunning;
}

} // namespace

std::vector<CKRNHALScannerRef> CKRNHALServiceModuleT::ScannerReferences() {
    CScopedLock lock(&m_csScanners);
    std::vector<CKRNHALScannerRef> references;
    references.reserve(m_vecScanners.size());
    for (CKRNHALScanner* pScanner : m_vecScanners) {
        // The reference is taken under the list lock, before RemoveScanner can take the object off
        // the list. Callers then work on the copy without the lock, even if the list changes
        // meanwhile.
        references.emplace_back(pScanner);
    }
    return references;
}

void CKRNHALServiceModuleT::AddScanner(CKRNHALScanner* pScanner) {
    if (pScanner == nullptr) {
        return;
    }
    CScopedLock lock(&m_csScanners);
    m_vecScanners.push_back(pScanner);
}

void CKRNHALServiceModuleT::RemoveScanner(CKRNHALScanner* pScanner) {
    CScopedLock lock(&m_csScanners);
    const auto it = std::find(m_vecScanners.begin(), m_vecScanners.end(), pScanner);
    if (it != m_vecScanners.end()) {
        m_vecScanners.erase(it);
    }
    // This takes the client lock while the scanner lock is held. The order is scanners, then
    // clients, so code that holds m_csClients must not ask for m_csScanners.
    UnregisterClient(pScanner);
}

void CKRNHALServiceModuleT::RegisterClient(CKRNHALScanner* pScanner, DWORD dwProcessId) {
    // Runs before the client lock is taken, because a sweep on this thread takes the scanner lock
    // first.
    CleanupDeadClients();
    CScopedLock lock(&m_csClients);
    // A second registration of the same object changes nothing, and the process id given first
    // stays.
    if (std::find(m_vecClients.begin(), m_vecClients.end(), pScanner) != m_vecClients.end()) {
        return;
    }
    m_vecClients.push_back(pScanner);
    m_mapClientProcesses[pScanner] = dwProcessId;
    if (const CKRNHALScannerRef pServiceScanner = ServiceScannerRef()) {
        pServiceScanner->EnableButtonPolling(m_vecClients.empty() ? 1 : 0);
    }
}

void CKRNHALServiceModuleT::UnregisterClient(CKRNHALScanner* pScanner) {
    CScopedLock lock(&m_csClients);
    const auto it = std::find(m_vecClients.begin(), m_vecClients.end(), pScanner);
    if (it != m_vecClients.end()) {
        m_mapClientProcesses.erase(pScanner);
        m_vecClients.erase(it);
    }
    // Recomputed even when pScanner was not a client. With two clients, the first to leave keeps
    // polling off (0) and the last one turns it on again (1).
    if (const CKRNHALScannerRef pServiceScanner = ServiceScannerRef()) {
        pServiceScanner->EnableButtonPolling(m_vecClients.empty() ? 1 : 0);
    }
}

void CKRNHALServiceModuleT::CleanupDeadClients() {
    const DWORD dwMainThread = m_dwMainLoopThreadId.load();
    if (dwMainThread != 0 && dwMainThread != GetCurrentThreadId()) {
        // Only the main-loop thread releases scanner objects: it is the thread of their COM
        // objects' calls. The loop wakes for this and sweeps.
        m_bSweepRequested = true;
        // The flag is set before the empty message is posted, so the loop finds the request when
        // it wakes. A main thread id of 0 means no loop is known, and the caller sweeps itself.
        PostThreadMessageW(dwMainThread, WM_NULL, 0, 0);
        return;
    }
    SweepDeadClients();
}

void CKRNHALServiceModuleT::SweepDeadClients() {
    // Cleared before the work starts, so a request that arrives during the sweep stays set for
    // another one.
    m_bSweepRequested = false;
    m_ullLastSweep = GetTickCount64();
    std::vector<CKRNHALScannerRef> references = ScannerReferences();
    std::vector<DWORD> vecEnded;
    for (CKRNHALScannerRef& reference : references) {
        const DWORD dwOwner = reference->GetOwnerProcessId();
        if (dwOwner == 0) {
            continue;
        }
        const bool bKnownEnded = std::find(vecEnded.begin(), vecEnded.end(), dwOwner) != vecEnded.end();
        if (!bKnownEnded && IsProcessRunning(dwOwner)) {
            continue;
        }
        if (!bKnownEnded) {
            // Remembers ended owners, so further objects of the same process are released without
            // probing its id again.
            vecEnded.push_back(dwOwner);
        }
        {
            CScopedLock lock(&m_csClients);
            for (;;) {
                const auto it =
                    std::find_if(m_mapClientProcesses.begin(), m_mapClientProcesses.end(),
                                 [dwOwner](const auto& entry) { return entry.second == dwOwner; });
                if (it == m_mapClientProcesses.end()) {
                    break;
                }
                // UnregisterClient enters m_csClients again, which a critical section allows on
                // the same thread. It erases from the map, so the search restarts each time. The
                // loop ends only because the map and m_vecClients hold the same objects: an entry
                // missing from the vector would be found forever.
                UnregisterClient(it->first);
            }
        }
        // The COM object lets its scanner object go; the reference held here (and any call's
        // own) keeps the object until its work is done.
        if (IHALScannerParent* pParent = reference->GetParent()) {
            pParent->ReleaseScanner();
        }
    }
}

void CKRNHALServiceModuleT::ReleaseAllClientScanners() {
    std::vector<CKRNHALScannerRef> references = ScannerReferences();
    for (CKRNHALScannerRef& reference : references) {
        // Unlike the sweep, this does not look at the owner process: every listed object that has
        // a parent is let go.
        if (IHALScannerParent* pParent = reference->GetParent()) {
            pParent->ReleaseScanner();
        }
    }
}

void CKRNHALServiceModuleT::NotifyAllLLDs(DWORD dwCode) {
    CTracedCall trace(*this, u"CKRNHALServiceModuleT::NotifyAllLLDs", TraceDetail::Always, ReturnsNothing(),
                      u"dwEventType = 0x%X", dwCode);
    if (const CKRNHALScannerRef pServiceScanner = ServiceScannerRef()) {
        pServiceScanner->SessionStateChanged(dwCode);
    }
    // Called outside the list lock: a scanner object's work may wait on the driver.
    for (CKRNHALScannerRef& reference : ScannerReferences()) {
        reference->SessionStateChanged(dwCode);
    }
}

void CKRNHALServiceModuleT::ForwardDeviceEvent(DWORD dwEventType, const std::u16string& strDeviceName,
                                               const GUID& classId) {
    const CKRNHALScannerRef pServiceScanner = ServiceScannerRef();
    // Device events go to the service-owned object alone, and without one the event is dropped.
    if (!pServiceScanner) {
        return;
    }
    const std::u16string strName = strDeviceName;
    const GUID guid = classId;
    pServiceScanner->DeviceEvent(dwEventType, strName.c_str(), guid);
}

CKRNHALScannerRef CKRNHALServiceModuleT::ServiceScannerRef() {
    std::lock_guard<std::mutex> lock(m_ServiceScannerLock);
    // The lock covers both reading the pointer and taking the reference, so the service main
    // cannot clear it in between. A null pointer gives an empty reference, which callers test for.
    return CKRNHALScannerRef(m_pServiceScanner);
}

std::size_t CKRNHALServiceModuleT::ScannerCount() {
    CScopedLock lock(&m_csScanners);
    return m_vecScanners.size();
}

std::size_t CKRNHALServiceModuleT::ClientCount() {
    CScopedLock lock(&m_csClients);
    return m_vecClients.size();
}
