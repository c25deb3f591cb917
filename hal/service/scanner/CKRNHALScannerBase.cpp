// Construction, destruction and reference counting of the scanner object, and the steps that end
// its driver connection.
#include "hal/service/scanner/CKRNHALScannerBase.h"

#include "hal/service/scanner/IHALServiceModule.h"
#include "hal/service/scanner/connection/ParkedRequests.h"
#include "hal/service/scanner/connection/ScanInProgress.h"
#include "interfaces/ChunkMetadataPaths.h"
#include "interfaces/ScanLLDControlCodes.h"
#include "interfaces/ScanLLDResults.h"
#include "platform/atl/ccombstr.h"
#include "support/log/FuncTrace.h"
#include "support/log/LogLine.h"
#include "support/log/TraceText.h"
#include "support/utilities/ScopedLock.h"
#include "support/xmlstore/MSXML6StoreSTL.h"

// The object starts with one reference, its maker's. The parent and the scan-in-progress flag are
// kept as plain pointers and not owned, so both have to outlive their use here.
CKRNHALScannerBase::CKRNHALScannerBase(IHALScannerParent* pParent, const std::u16string& strDevicePath,
                                       const std::u16string& strLLDName,
                                       const std::u16string& strFirmwareUpdater, bool bServiceOwned,
                                       CScanInProgress* pScanInProgress)
    : CLogClient(u"CKRNHALScannerBase Interface"), m_pParent(pParent), m_strDevicePath(strDevicePath),
      m_strLLDName(strLLDName), m_strFirmwareUpdater(strFirmwareUpdater), m_pScanInProgress(pScanInProgress) {
    CoFreeUnusedLibraries();
    CTracedCall trace(*this, u"CKRNHALScannerBase");
    InitializeCriticalSection(&m_ObjectLock);
    m_LLD.Load(m_strLLDName, *this);
    m_bServiceOwned = bServiceOwned;
    m_pResultStore = std::make_unique<MSXML6StoreSTL>();
    m_pOperationStore = std::make_unique<MSXML6StoreSTL>();
}

CKRNHALScannerBase::~CKRNHALScannerBase() {
    {
        // The inner block ends the trace before the object lock is deleted.
        CTracedCall trace(*this, u"CKRNHALScannerBase::~CKRNHALScannerBase");
        // Mappings still in the map have no one left to close them, so their handles are closed
        // here.
        for (const auto& [strName, hMapping] : m_mapFileMappings) {
            KRN_LOG_INFO(*this, u"Closing orphaned MMFile: %s", strName.c_str());
            if (hMapping != nullptr) {
                CloseHandle(hMapping);
            }
        }
        m_mapFileMappings.clear();
        ReleaseRasterBlocks();
        m_pResultStore.reset();
        m_pOperationStore.reset();
        // The unlock comes before the close, and both before Unload, because they call the driver
        // through m_LLD. The result store is already gone, so ResultErrorCode answers 1 for a
        // refusal, whatever the driver's text says.
        UnlockConnection(u"Attempting to close the scanner: %s");
        CloseConnection();
        // A button thread holds a reference to the object while it runs: by now it has ended.
        if (m_hButtonThread != nullptr) {
            CloseHandle(m_hButtonThread);
            m_hButtonThread = nullptr;
        }
        m_LLD.Unload();
    }
    // Last, as UnlockConnection and CloseConnection above still enter this lock.
    DeleteCriticalSection(&m_ObjectLock);
}

ULONG CKRNHALScannerBase::AddRef() {
    return m_lReferences.fetch_add(1) + 1;
}

ULONG CKRNHALScannerBase::Release() {
    // fetch_sub returns the count before the subtraction: an old value of 1 leaves 0 and destroys
    // the object. The count is kept in a local because no member may be read after that.
    const ULONG lLeft = m_lReferences.fetch_sub(1) - 1;
    if (lLeft == 0) {
        delete this;
    }
    return lLeft;
}

DWORD CKRNHALScannerBase::GetOwnerProcessId() {
    return m_dwOwnerProcessId.load();
}

IHALScannerParent* CKRNHALScannerBase::GetParent() {
    return m_pParent;
}

void CKRNHALScannerBase::EnableButtonPolling(int iEnable) {
    m_byButtonPollEnable.store(static_cast<BYTE>(iEnable));
}

bool CKRNHALScannerBase::IsOpen() {
    // A snapshot: another thread may open or close the connection as soon as the lock is left.
    return Connection().bOpen;
}

bool CKRNHALScannerBase::IsLocked() {
    return Connection().bLocked;
}

std::size_t CKRNHALScannerBase::KeptFileMappingCount() {
    return m_mapFileMappings.size();
}

// Copies the flags and the handle under one lock, so the three belong to the same moment.
CKRNHALScannerBase::ConnectionState CKRNHALScannerBase::Connection() {
    CScopedLock lock(&m_ObjectLock);
    return ConnectionState{m_bOpen, m_bLocked, m_pvDevHandle};
}

LONG CKRNHALScannerBase::ResultErrorCode(BSTR bstrResult) {
    // A null text, a missing store, text that does not parse and a document without a root all
    // give 1, as does a Result without an error code. An unreadable answer thus never passes for
    // success.
    if (bstrResult == nullptr || m_pResultStore == nullptr || !m_pResultStore->LoadXML(bstrResult) ||
        !m_pResultStore->GoRoot()) {
        return 1;
    }
    return m_pResultStore->GetIntAt(metadata_paths::kErrorCode, 1);
}

// Returns what the driver answered, not what the object now holds: false can go with a cleared
// flag, after a refusal other than LLD_IN_USE. An object that is not locked answers true without
// calling the driver. A null pszLine suppresses the log lines.
bool CKRNHALScannerBase::UnlockConnection(const WCHAR* pszLine) {
    void* pvDevHandle = nullptr;
    {
        CScopedLock lock(&m_ObjectLock);
        if (!m_bLocked) {
            return true;
        }
        // The handle is copied out so that the object lock is free during the driver call, which
        // may run long or dispatch other calls.
        pvDevHandle = m_pvDevHandle;
    }
    if (pszLine != nullptr) {
        KRN_LOG_INFO(*this, pszLine, m_strDevicePath.c_str());
    }
    CComBSTR bstrResult;
    const bool bUnlocked = m_LLD.Control(pvDevHandle, LLD_CC_UNLOCK_SCANNER, nullptr, nullptr, nullptr, 0,
                                         nullptr, nullptr, bstrResult);
    // Refused because a call of the connection still runs: the driver keeps the device locked,
    // and so the object counts as locked too. Any other failure leaves nothing locked.
    const bool bStillLocked = !bUnlocked && ResultErrorCode(bstrResult) == LLD_IN_USE;
    if (!bStillLocked) {
        {
            // The flag and the scan-in-progress mark change under one hold of the lock, so no
            // other holder sees one without the other.
            CScopedLock lock(&m_ObjectLock);
            m_bLocked = false;
            if (m_pScanInProgress != nullptr) {
                m_pScanInProgress->ClearFor(this);
            }
        }
        m_RasterBuffers.Clear();
        // Comes after the flag is down and the lock is left, so that a woken request can find the
        // object unlocked.
        WakeParked();
    }
    if (!bUnlocked && pszLine != nullptr) {
        KRN_LOG_ERROR(*this, u"Failed to unlock scanner");
    }
    return bUnlocked;
}

// Works as UnlockConnection does: true when nothing is open, the handle copied out first, and the
// driver called without the lock. The unlock is not part of it, so callers do that first.
bool CKRNHALScannerBase::CloseConnection() {
    void* pvDevHandle = nullptr;
    {
        CScopedLock lock(&m_ObjectLock);
        if (!m_bOpen) {
            return true;
        }
        pvDevHandle = m_pvDevHandle;
    }
    KRN_LOG_INFO(*this, u"Attempting to close the scanner: %s", m_strDevicePath.c_str());
    CComBSTR bstrResult;
    const bool bClosed = m_LLD.Control(pvDevHandle, LLD_CC_CLOSE_SCANNER, nullptr, nullptr, nullptr, 0,
                                       nullptr, nullptr, bstrResult);
    // As for the unlock: a connection the driver still uses stays open, in the object too.
    if (bClosed || ResultErrorCode(bstrResult) != LLD_IN_USE) {
        // Flag and handle are cleared together, so a closed object never offers an old handle.
        CScopedLock lock(&m_ObjectLock);
        m_bOpen = false;
        m_pvDevHandle = nullptr;
    }
    if (!bClosed) {
        KRN_LOG_ERROR(*this, u"Failed to disconnect scanner");
    }
    WakeParked();
    return bClosed;
}

// The outcome is ignored: callers go on the same way whether or not the driver had a job to
// cancel. Call it without holding the object lock.
void CKRNHALScannerBase::CancelDriverJob(void* pvDevHandle) {
    CComBSTR bstrResult;
    m_LLD.Control(pvDevHandle, LLD_CC_CANCEL_OPERATION, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                  bstrResult);
}

bool CKRNHALScannerBase::ParkCurrentCall(std::variant<ParkedLock, ParkedOpen, ParkedRead> what) {
    CParkedRequests* pParked = ServiceParkedRequests();
    // Tested before the call is deferred, so a false return leaves it undeferred and the caller
    // can still answer it in the ordinary way.
    if (pParked == nullptr || !platform::CurrentCallCanBeDeferred()) {
        return false;
    }
    ParkedRequest request{ParkedScannerRef(this), platform::DeferCurrentCall(), ParkedCaller::Current(),
                          std::move(what)};
    pParked->Park(std::move(request));
    return true;
}

void CKRNHALScannerBase::WakeParked() {
    if (CParkedRequests* pParked = ServiceParkedRequests()) {
        pParked->Wake();
    }
}

void CKRNHALScannerBase::OwnerGone() {
    // Parked requests are ended with E_ABORT before the running Read is looked at, so those still
    // waiting do not start work for an owner that has gone.
    if (CParkedRequests* pParked = ServiceParkedRequests()) {
        pParked->WithdrawAll(this, E_ABORT);
    }
    void* pvDevHandle = nullptr;
    {
        CScopedLock lock(&m_ObjectLock);
        if (!m_bReading) {
            return;
        }
        // Set only while a Read runs; with none there is nothing to stop and the method has
        // already returned.
        m_bOwnerGone = true;
        pvDevHandle = m_pvDevHandle;
    }
    CancelDriverJob(pvDevHandle);
}

bool CKRNHALScannerBase::EndWithRead(JobEnd end) {
    void* pvDevHandle = nullptr;
    {
        CScopedLock lock(&m_ObjectLock);
        if (!m_bReading) {
            return false;
        }
        // The enumerators rise from None through Unlock to Close, so the stronger request stays:
        // an UNLOCK after a CLOSE leaves Close, and a CLOSE after an UNLOCK raises it.
        if (end > m_JobEnd) {
            m_JobEnd = end;
        }
        // Stored under the same lock as the m_bReading test. FinishRead clears that flag and takes
        // the answers in one step, so an answer added here is still collected. A call that cannot
        // be deferred yields no answer object and stores nothing.
        if (std::shared_ptr<platform::DeferredAnswer> answer = platform::DeferCurrentCall()) {
            m_JobEndAnswers.emplace_back(end, std::move(answer));
        }
        pvDevHandle = m_pvDevHandle;
    }
    CancelDriverJob(pvDevHandle);
    return true;
}

void CKRNHALScannerBase::FinishRead() {
    JobEnd end = JobEnd::None;
    std::vector<std::pair<JobEnd, std::shared_ptr<platform::DeferredAnswer>>> answers;
    void* pvDevHandle = nullptr;
    {
        CScopedLock lock(&m_ObjectLock);
        // One hold of the lock ends the Read and takes over its requests. A later EndWithRead then
        // returns false and its caller acts at once. The exchange resets the request so that it
        // does not carry over to the next Read.
        m_bReading = false;
        end = std::exchange(m_JobEnd, JobEnd::None);
        answers = std::move(m_JobEndAnswers);
        m_JobEndAnswers.clear();
        pvDevHandle = m_pvDevHandle;
    }
    if (end == JobEnd::None) {
        return;
    }
    // The job ends before the device is let go, as an unlock of the driver ends it.
    CancelDriverJob(pvDevHandle);
    const bool bUnlocked = UnlockConnection(u"Attempting to close the scanner: %s");
    // With only an unlock asked for, no close is tried and bClosed is simply true.
    const bool bClosed = end != JobEnd::Close || CloseConnection();
    for (auto& [kind, answer] : answers) {
        // Each caller gets the outcome of what it asked for. If an UNLOCK and a CLOSE both waited,
        // the unlock worked and the close was refused, the first gets S_OK and the second E_FAIL.
        const bool bDone = kind == JobEnd::Close ? bClosed : bUnlocked;
        answer->Complete(bDone ? S_OK : E_FAIL);
    }
}
