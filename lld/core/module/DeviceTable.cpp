#include "lld/core/module/DeviceTable.h"

#include "interfaces/ScanLLDResults.h"
#include "support/log/ApiLogClient.h"
#include "support/log/FuncTrace.h"
#include "support/log/LogInterface.h"
#include "support/log/LogLine.h"
#include "support/utilities/ScopedLock.h"

namespace {

unsigned HandleBits(const void* pValue) {
    return static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(pValue));
}

} // namespace

CDeviceTable::CDeviceTable() {
    // The feature map is made first, so it outlives the table, whose unload still traces.
    InitializeFeatureMap();
    InitializeCriticalSection(&m_DeviceListLock);
}

CDeviceTable::~CDeviceTable() {
    CloseAllScanners();
    DeleteCriticalSection(&m_DeviceListLock);
}

LLDError CDeviceTable::LockScannerClass(void* pvDevHandle, CKRNEngineLLD** ppLLD) {
    LLDError lResult = LLD_SUCCESS;
    CApiLogClient& log = GetApiLogClient();
    CFuncTraceHolder trace(BeginFuncTrace(log, u"LockScannerClass"));
    if (trace && IsTracingData(log)) {
        trace->SetReturnInt(reinterpret_cast<const int*>(&lResult), u"pvDevHandle = 0x%X, pLLD = 0x%X",
                            HandleBits(pvDevHandle), HandleBits(ppLLD));
    }
    *ppLLD = nullptr;
    if (pvDevHandle == nullptr) {
        KRN_LOG_ERROR(log, u"LockScannerClass failed because pvDevHandle or  g_lst_Devices is empty= NULL");
        lResult = LLD_INVALID_HANDLE;
        return lResult;
    }
    const auto uHandle = reinterpret_cast<ULONG_PTR>(pvDevHandle);
    CScopedLock lock(&m_DeviceListLock);
    for (DeviceEntry& entry : m_lstDevices) {
        if (entry.uHandle != uHandle) {
            continue;
        }
        if (entry.bInUse) {
            KRN_LOG_ERROR(log, u"LockScannerClass failed because device is used by other program");
            lResult = LLD_IN_USE;
            return lResult;
        }
        entry.bInUse = true;
        *ppLLD = entry.pLLD.get();
        return lResult;
    }
    lResult = LLD_INVALID_HANDLE;
    return lResult;
}

bool CDeviceTable::RequestCancelOfRunningCall(void* pvDevHandle) {
    const auto uHandle = reinterpret_cast<ULONG_PTR>(pvDevHandle);
    CScopedLock lock(&m_DeviceListLock);
    for (DeviceEntry& entry : m_lstDevices) {
        if (entry.uHandle == uHandle && entry.bInUse) {
            entry.pLLD->RequestCancel();
            return true;
        }
    }
    return false;
}

LLDError CDeviceTable::UnlockScannerClass(CKRNEngineLLD* pLLD) {
    LLDError lResult = LLD_SUCCESS;
    CApiLogClient& log = GetApiLogClient();
    CFuncTraceHolder trace(BeginFuncTrace(log, u"UnlockScannerClass"));
    if (trace && IsTracingData(log)) {
        trace->SetReturnInt(reinterpret_cast<const int*>(&lResult), u"pLLD = 0x%X", HandleBits(pLLD));
    }
    CScopedLock lock(&m_DeviceListLock);
    for (DeviceEntry& entry : m_lstDevices) {
        if (entry.pLLD.get() == pLLD) {
            entry.bInUse = false;
            return lResult;
        }
    }
    KRN_LOG_ERROR(log, u"UnlockScannerClass failed because pLLD is not in the g_lst_Devices");
    lResult = LLD_INVALID_HANDLE;
    return lResult;
}

void* CDeviceTable::AddScanner(std::unique_ptr<CKRNEngineLLD> pLLD) {
    CScopedLock lock(&m_DeviceListLock);
    const ULONG_PTR uHandle = ++m_uLastHandle;
    m_lstDevices.push_back(DeviceEntry{std::move(pLLD), uHandle, false});
    ++m_nCount;
    return reinterpret_cast<void*>(uHandle);
}

LLDError CDeviceTable::CloseScannerClass(CKRNEngineLLD** ppLLD, bool* pbEmpty) {
    CScopedLock lock(&m_DeviceListLock);
    *pbEmpty = m_lstDevices.empty();
    for (auto it = m_lstDevices.begin(); it != m_lstDevices.end(); ++it) {
        if (it->pLLD.get() != *ppLLD) {
            continue;
        }
        it->pLLD->CloseScanner();
        m_lstDevices.erase(it);
        --m_nCount;
        *ppLLD = nullptr;
        *pbEmpty = m_lstDevices.empty();
        return LLD_SUCCESS;
    }
    return LLD_INVALID_HANDLE;
}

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

CDeviceTable& GetDeviceTable() {
    static CDeviceTable table;
    return table;
}
