// Construction, destruction and reference counting of the scanner object, and the steps that end
// its driver connection.
#include "hal/service/scanner/CKRNHALScannerBase.h"

#include "hal/service/scanner/connection/ScanInProgress.h"
#include "interfaces/ScanLLDControlCodes.h"
#include "platform/atl/ccombstr.h"
#include "support/log/FuncTrace.h"
#include "support/log/LogLine.h"
#include "support/log/TraceText.h"
#include "support/utilities/ScopedLock.h"
#include "support/xmlstore/MSXML6StoreSTL.h"

CKRNHALScannerBase::CKRNHALScannerBase(IHALScannerParent* pParent, const std::u16string& strDevicePath,
                                       const std::u16string& strLLDName,
                                       const std::u16string& strFirmwareUpdater, bool bServiceOwned,
                                       CScanInProgress* pScanInProgress)
    : CLogClient(u"CKRNHALScannerBase Interface"), m_pParent(pParent), m_strDevicePath(strDevicePath),
      m_strLLDName(strLLDName), m_strFirmwareUpdater(strFirmwareUpdater), m_pScanInProgress(pScanInProgress) {
    CoFreeUnusedLibraries();
    CFuncTraceHolder trace(BeginFuncTrace(*this, u"CKRNHALScannerBase"));
    InitializeCriticalSection(&m_ObjectLock);
    m_LLD.Load(m_strLLDName, *this);
    m_bServiceOwned = bServiceOwned;
    m_pResultStore = std::make_unique<MSXML6StoreSTL>();
    m_pOperationStore = std::make_unique<MSXML6StoreSTL>();
}

CKRNHALScannerBase::~CKRNHALScannerBase() {
    {
        CFuncTraceHolder trace(BeginFuncTrace(*this, u"CKRNHALScannerBase::~CKRNHALScannerBase"));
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
        UnlockConnection(u"Attempting to close the scanner: %s");
        CloseConnection();
        // A button thread holds a reference to the object while it runs: by now it has ended.
        if (m_hButtonThread != nullptr) {
            CloseHandle(m_hButtonThread);
            m_hButtonThread = nullptr;
        }
        m_LLD.Unload();
    }
    DeleteCriticalSection(&m_ObjectLock);
}

ULONG CKRNHALScannerBase::AddRef() {
    return m_lReferences.fetch_add(1) + 1;
}

ULONG CKRNHALScannerBase::Release() {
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
    return Connection().bOpen;
}

bool CKRNHALScannerBase::IsLocked() {
    return Connection().bLocked;
}

std::size_t CKRNHALScannerBase::KeptFileMappingCount() {
    return m_mapFileMappings.size();
}

CKRNHALScannerBase::ConnectionState CKRNHALScannerBase::Connection() {
    CScopedLock lock(&m_ObjectLock);
    return ConnectionState{m_bOpen, m_bLocked, m_pvDevHandle};
}

LONG CKRNHALScannerBase::ResultErrorCode(BSTR bstrResult) {
    if (bstrResult == nullptr || m_pResultStore == nullptr || !m_pResultStore->LoadXML(bstrResult) ||
        !m_pResultStore->GoRoot()) {
        return 1;
    }
    return m_pResultStore->GetIntAt(u"/Result/ErrorCode", 1);
}

bool CKRNHALScannerBase::UnlockConnection(const WCHAR* pszLine) {
    void* pvDevHandle = nullptr;
    {
        CScopedLock lock(&m_ObjectLock);
        if (!m_bLocked) {
            return true;
        }
        m_bLocked = false;
        if (m_pScanInProgress != nullptr) {
            m_pScanInProgress->ClearFor(this);
        }
        pvDevHandle = m_pvDevHandle;
    }
    m_RasterBuffers.Clear();
    if (pszLine != nullptr) {
        KRN_LOG_INFO(*this, pszLine, m_strDevicePath.c_str());
    }
    CComBSTR bstrResult;
    if (m_LLD.Control(pvDevHandle, LLD_CC_UNLOCK_SCANNER, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                      bstrResult)) {
        return true;
    }
    if (pszLine != nullptr) {
        KRN_LOG_ERROR(*this, u"Failed to unlock scanner");
    }
    return false;
}

bool CKRNHALScannerBase::CloseConnection() {
    void* pvDevHandle = nullptr;
    {
        CScopedLock lock(&m_ObjectLock);
        if (!m_bOpen) {
            return true;
        }
        m_bOpen = false;
        pvDevHandle = m_pvDevHandle;
        m_pvDevHandle = nullptr;
    }
    KRN_LOG_INFO(*this, u"Attempting to close the scanner: %s", m_strDevicePath.c_str());
    CComBSTR bstrResult;
    if (m_LLD.Control(pvDevHandle, LLD_CC_CLOSE_SCANNER, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                      bstrResult)) {
        return true;
    }
    KRN_LOG_ERROR(*this, u"Failed to disconnect scanner");
    return false;
}
