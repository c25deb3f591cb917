// The process-wide scan-in-progress flag: set by a scanner object's Read, it makes every
// KRNHAL_CC_OPEN of the service answer 170 until the object that set it unlocks, closes or is
// destroyed. The flag belongs to the object that set it: no other object can clear it, and the
// owner's end always does, so no sequence of calls leaves the device refused to everyone.
#pragma once

#include "platform/win32.h"

class CKRNHALScannerBase;

class CScanInProgress {
public:
    CScanInProgress();
    ~CScanInProgress();
    CScanInProgress(const CScanInProgress&) = delete;
    CScanInProgress& operator=(const CScanInProgress&) = delete;

    // Raised by pScanner, for its owner process dwOwnerProcessId.
    void Set(const CKRNHALScannerBase* pScanner, DWORD dwOwnerProcessId);
    // The clearing rule: the flag goes down only when pScanner raised it.
    void ClearFor(const CKRNHALScannerBase* pScanner);
    bool IsSet();
    // The owner process of the last scan; kept after the flag went down.
    DWORD OwnerProcessId();

private:
    CRITICAL_SECTION m_Lock;
    bool m_bInProgress = false;
    const CKRNHALScannerBase* m_pOwner = nullptr;
    DWORD m_dwOwnerProcessId = 0;
};
