// IScanJobHost: what a scan job asks of the scanner object it runs for. The object's life-cycle
// state, its next boundary and the pending page condition are the object's own (its life cycle
// and its cancel use them too); the steps a model may override (PrepareScan, GenerateMetaData,
// CancelOperation) run through the object, so that an override serves the job as well.
#pragma once

#include <string>

#include "lld/core/scanner/ScannerState.h"
#include "lld/device/sense/LLDError.h"
#include "platform/oleaut32/bstr.h"
#include "platform/winapi/types.h"

class IScanJobHost {
public:
    virtual ~IScanJobHost() = default;

    virtual ScannerState State() const = 0;
    virtual void SetState(ScannerState eState) = 0;
    // The boundary the next Read starts at; kBoundaryJobEnd while no job runs.
    virtual DWORD NextBoundary() const = 0;
    virtual void SetNextBoundary(DWORD dwBoundary) = 0;
    // The double feed or folded corner held back until the sheet's other side is out; 0 for none.
    virtual LLDError PendingPageCondition() const = 0;
    virtual void SetPendingPageCondition(LLDError lCode) = 0;

    virtual LLDError PrepareScan() = 0;
    virtual bool GenerateMetaData(DWORD dwBytes, bool bEndOfImage, BSTR* pstrMetaData,
                                  const std::u16string& strDocumentSourceID, bool bBack) = 0;
    virtual LLDError CancelOperation() = 0;
    virtual std::u16string GetLastErrorString(LLDError lCode) = 0;

    // Empties the device's queue of panel key events.
    virtual void FlushKeyEvents() = 0;
    // Puts a time-out on the device, logged; DeviceTimeout is the one put back after a special one.
    virtual void SetDeviceTimeout(DWORD dwMilliseconds) = 0;
    virtual DWORD DeviceTimeout() const = 0;
    // The largest chunk of compressed or of uncompressed data.
    virtual DWORD ChunkCap(bool bCompressed) const = 0;

    // A cancel request came for the Read that runs; CancelEvent (may be null) is set with it.
    virtual bool CancelRequested() const = 0;
    virtual HANDLE CancelEvent() const = 0;

    // A new background buffer of dwLength bytes for the job; null when it cannot be had (the
    // object then keeps none).
    virtual BYTE* NewBackground(DWORD dwLength) = 0;
    // The object's copy of the last chunk's metadata.
    virtual void KeepMetadata(BSTR bstrMetadata) = 0;
};
