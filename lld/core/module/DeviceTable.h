// g_lst_Devices: the process-wide table of open scanners. The table owns its scanner objects;
// each entry has an in-use flag that makes calls on one handle exclusive without blocking, and
// DeviceListLock guards the list, its count and the flags.
//
// A handle is a number the table gives out, unique for the life of the process, so a stale copy of
// a closed scanner's handle never names a later scanner.
#pragma once

#include <list>
#include <memory>

#include "lld/core/scanner/EngineLLD.h"
#include "platform/win32.h"

class CDeviceTable {
public:
    CDeviceTable();
    // The module's unload: every listed scanner is closed, then the lock goes.
    ~CDeviceTable();

    CDeviceTable(const CDeviceTable&) = delete;
    CDeviceTable& operator=(const CDeviceTable&) = delete;

    // 0 and the object, its entry marked in use (by a Read when bRead); 0x8008 when the entry is
    // in use; 0x8003 for a null handle or one not in the table.
    LLDError LockScannerClass(void* pvDevHandle, CKRNEngineLLD** ppLLD, bool bRead = false);
    // LockScannerClass for a cancel, with one more answer: when a Read of the handle runs, the
    // cancel is passed to its object (the Read ends the job), nothing is locked and *pbPassed is
    // set; 0. A call in use that is no Read still gives 0x8008.
    LLDError LockScannerClassForCancel(void* pvDevHandle, CKRNEngineLLD** ppLLD, bool* pbPassed);
    // Clears the entry's in-use flag; 0x8003 when the object is not in the table.
    LLDError UnlockScannerClass(CKRNEngineLLD* pLLD);
    // The end of a Read: true, with the entry still in use and the request taken back from the
    // object, when a cancel was passed to it; else the entry is unlocked and false. Checked and
    // unlocked in one step, so a cancel reaches either the Read or a free entry, never neither.
    bool TakeCancelOrUnlock(CKRNEngineLLD* pLLD);
    // Appends a free entry for an opened object; its handle.
    void* AddScanner(std::unique_ptr<CKRNEngineLLD> pLLD);
    // Closes and destroys the object, removes its entry and clears *ppLLD; 0x8003 when the object
    // is not in the table. *pbEmpty: whether the table is empty afterwards.
    LLDError CloseScannerClass(CKRNEngineLLD** ppLLD, bool* pbEmpty);
    void CloseAllScanners();
    std::size_t GetCount();

private:
    struct DeviceEntry {
        std::unique_ptr<CKRNEngineLLD> pLLD;
        ULONG_PTR uHandle;
        bool bInUse;
        // The call in use is a Read: a cancel may reach it.
        bool bReading;
    };

    // The entry of a handle; null when it is not in the table. Under the lock.
    DeviceEntry* FindEntry(void* pvDevHandle);
    // UnlockScannerClass; with pbCancelTaken, a Read's entry whose object holds a cancel request
    // stays in use and the request is taken back instead.
    LLDError UnlockEntry(CKRNEngineLLD* pLLD, bool* pbCancelTaken);

    CRITICAL_SECTION m_DeviceListLock;
    std::list<DeviceEntry> m_lstDevices;
    std::size_t m_nCount = 0;
    ULONG_PTR m_uLastHandle = 0;
};

CDeviceTable& GetDeviceTable();
