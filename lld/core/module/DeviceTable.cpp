// CDeviceTable: finding, locking and unlocking the entries of open scanners, the hand-over of a
// cancel to a running Read, and adding and closing scanner objects.
#include "lld/core/module/DeviceTable.h"

#include "interfaces/ScanLLDResults.h"
#include "support/log/ApiLogClient.h"
#include "support/log/FuncTrace.h"
#include "support/log/LogInterface.h"
#include "support/log/LogLine.h"
#include "support/utilities/ScopedLock.h"

namespace {

// Keeps only the low 32 bits, enough for the 0x%X fields of the trace; lookups compare the full
// ULONG_PTR.
unsigned HandleBits(const void* pValue) {
    return static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(pValue));
}

} // namespace

CDeviceTable::CDeviceTable() {
    // The feature map is made first, so it outlives the table, whose unload still traces.
    InitializeFeatureMap();
    InitializeCriticalSection(&m_DeviceListLock);
}

// CloseAllScanners enters the critical section itself, so it has to run before the section is
// deleted. It also leaves the list empty for the member destructors that follow.
CDeviceTable::~CDeviceTable() {
    CloseAllScanners();
    DeleteCriticalSection(&m_DeviceListLock);
}

// The pointer refers to a std::list node, so adding or erasing other entries does not move it; it
// dies with its own entry.
CDeviceTable::DeviceEntry* CDeviceTable::FindEntry(void* pvDevHandle) {
    const auto uHandle = reinterpret_cast<ULONG_PTR>(pvDevHandle);
    for (DeviceEntry& entry : m_lstDevices) {
        if (entry.uHandle == uHandle) {
            return &entry;
        }
    }
    return nullptr;
}

LLDError CDeviceTable::LockScannerClass(void* pvDevHandle, CKRNEngineLLD** ppLLD, bool bRead) {
    LLDError lResult = LLD_SUCCESS;
    CApiLogClient& log = GetApiLogClient();
    CTracedCall trace(log, u"LockScannerClass", TraceDetail::WithData, ReturnsInt(&lResult),
                      u"pvDevHandle = 0x%X, pLLD = 0x%X", HandleBits(pvDevHandle), HandleBits(ppLLD));
    *ppLLD = nullptr;
    // Zero can never match an entry, as AddScanner counts up before giving out a number.
    if (pvDevHandle == nullptr) {
        KRN_LOG_ERROR(log, u"LockScannerClass failed because pvDevHandle or  g_lst_Devices is empty= NULL");
        lResult = LLD_INVALID_HANDLE;
        return lResult;
    }
    CScopedLock lock(&m_DeviceListLock);
    DeviceEntry* pEntry = FindEntry(pvDevHandle);
    if (pEntry == nullptr) {
        lResult = LLD_INVALID_HANDLE;
        return lResult;
    }
    // A busy entry is refused at once instead of waited for, so a second call on the handle gets
    // LLD_IN_USE while the first still runs.
    if (pEntry->bInUse) {
        KRN_LOG_ERROR(log, u"LockScannerClass failed because device is used by other program");
        lResult = LLD_IN_USE;
        return lResult;
    }
    // The critical section is left on return, but the caller goes on using the object. From here
    // the flag alone keeps other calls off it, until UnlockEntry clears it.
    pEntry->bInUse = true;
    pEntry->bReading = bRead;
    *ppLLD = pEntry->pLLD.get();
    return lResult;
}

LLDError CDeviceTable::LockScannerClassForCancel(void* pvDevHandle, CKRNEngineLLD** ppLLD, bool* pbPassed) {
    *pbPassed = false;
    if (pvDevHandle != nullptr) {
        CScopedLock lock(&m_DeviceListLock);
        DeviceEntry* pEntry = FindEntry(pvDevHandle);
        if (pEntry != nullptr && pEntry->bInUse && pEntry->bReading) {
            // Only noted: the Read acts on it on its own thread.
            pEntry->pLLD->RequestCancel();
            *pbPassed = true;
            *ppLLD = nullptr;
            // With no object returned, DoControl has nothing to unlock and so leaves the running
            // Read's entry alone.
            return LLD_SUCCESS;
        }
    }
    // The table may change between the two looks; the lock's own look decides then.
    return LockScannerClass(pvDevHandle, ppLLD);
}

LLDError CDeviceTable::UnlockScannerClass(CKRNEngineLLD* pLLD) {
    return UnlockEntry(pLLD, nullptr);
}

// An object that is not in the table also gives false, which lets DoRead's loop end.
bool CDeviceTable::TakeCancelOrUnlock(CKRNEngineLLD* pLLD) {
    bool bTaken = false;
    UnlockEntry(pLLD, &bTaken);
    return bTaken;
}

LLDError CDeviceTable::UnlockEntry(CKRNEngineLLD* pLLD, bool* pbCancelTaken) {
    LLDError lResult = LLD_SUCCESS;
    CApiLogClient& log = GetApiLogClient();
    CTracedCall trace(log, u"UnlockScannerClass", TraceDetail::WithData, ReturnsInt(&lResult), u"pLLD = 0x%X",
                      HandleBits(pLLD));
    CScopedLock lock(&m_DeviceListLock);
    for (DeviceEntry& entry : m_lstDevices) {
        if (entry.pLLD.get() != pLLD) {
            continue;
        }
        // Both flags stay set here, so a further cancel can still be passed while DoRead ends the
        // job. DoRead must therefore call again until it gets false, or the handle stays in use.
        if (pbCancelTaken != nullptr && entry.bReading && pLLD->CancelRequested()) {
            pLLD->TakeCancelRequest();
            *pbCancelTaken = true;
            return lResult;
        }
        entry.bInUse = false;
        entry.bReading = false;
        return lResult;
    }
    KRN_LOG_ERROR(log, u"UnlockScannerClass failed because pLLD is not in the g_lst_Devices");
    lResult = LLD_INVALID_HANDLE;
    return lResult;
}

void* CDeviceTable::AddScanner(std::unique_ptr<CKRNEngineLLD> pLLD) {
    CScopedLock lock(&m_DeviceListLock);
    // Numbers start at 1 and are not given back: open, close and open again yields 1, then 2.
    const ULONG_PTR uHandle = ++m_uLastHandle;
    m_lstDevices.push_back(DeviceEntry{std::move(pLLD), uHandle, false, false});
    ++m_nCount;
    return reinterpret_cast<void*>(uHandle);
}

// The entry is found by object, since the caller already holds it from LockScannerClass. Clearing
// *ppLLD keeps DoControl from composing a Result with, or unlocking, a destroyed object.
LLDError CDeviceTable::CloseScannerClass(CKRNEngineLLD** ppLLD, bool* pbEmpty) {
    CScopedLock lock(&m_DeviceListLock);
    *pbEmpty = m_lstDevices.empty();
    for (auto it = m_lstDevices.begin(); it != m_lstDevices.end(); ++it) {
        if (it->pLLD.get() != *ppLLD) {
            continue;
        }
        it->pLLD->CloseScanner();
        // Erasing destroys the scanner object, so CloseScanner has to come first. It also
        // invalidates the iterator, which is why the loop is left right after.
        m_lstDevices.erase(it);
        --m_nCount;
        *ppLLD = nullptr;
        *pbEmpty = m_lstDevices.empty();
        return LLD_SUCCESS;
    }
    return LLD_INVALID_HANDLE;
}

// m_uLastHandle is not reset, so handles given out before stay invalid afterwards.
void CDeviceTable::CloseAllScanners() {
    CScopedLock lock(&m_DeviceListLock);
    for (DeviceEntry& entry : m_lstDevices) {
        entry.pLLD->CloseScanner();
    }
    m_lstDevices.clear();
    m_nCount = 0;
}

std::size_t CDeviceTable::GetCount() {
    CScopedLock lock(&m_DeviceListLock);
    return m_nCount;
}

// The table is built on the first call, and C++ makes that initialization happen once even when
// threads race to it.
CDeviceTable& GetDeviceTable() {
    static CDeviceTable table;
    return table;
}
