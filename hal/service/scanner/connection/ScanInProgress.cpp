// CScanInProgress: the flag's owner set, tested and cleared under its lock.
#include "hal/service/scanner/connection/ScanInProgress.h"

#include "support/utilities/ScopedLock.h"

CScanInProgress::CScanInProgress() {
    InitializeCriticalSection(&m_Lock);
}

CScanInProgress::~CScanInProgress() {
    DeleteCriticalSection(&m_Lock);
}

// A later Set replaces the owner, so the earlier object's ClearFor then changes nothing.
void CScanInProgress::Set(const CKRNHALScannerBase* pScanner, DWORD dwOwnerProcessId) {
    CScopedLock lock(&m_Lock);
    m_bInProgress = true;
    m_pOwner = pScanner;
    m_dwOwnerProcessId = dwOwnerProcessId;
}

void CScanInProgress::ClearFor(const CKRNHALScannerBase* pScanner) {
    CScopedLock lock(&m_Lock);
    // The owner pointer is only compared, not dereferenced here.
    if (m_bInProgress && pScanner != nullptr && m_pOwner == pScanner) {
        m_bInProgress = false;
        m_pOwner = nullptr;
    }
}

// A snapshot: another thread can raise or clear the flag as soon as the lock is released.
bool CScanInProgress::IsSet() {
    CScopedLock lock(&m_Lock);
    return m_bInProgress;
}

// 0 until the first Set, since ClearFor leaves the id alone.
DWORD CScanInProgress::OwnerProcessId() {
    CScopedLock lock(&m_Lock);
    return m_dwOwnerProcessId;
}
