// What the parked requests need of a scanner object: a counted reference while a request of it
// waits, and the three operations they serve later, each as the object would serve it at once.
#pragma once

#include "platform/win32.h"

class IParkedScanner {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // The driver's lock without waiting: S_OK, 170 while another connection or the object's own
    // open holds the scanner, E_FAIL.
    virtual HRESULT LockNow(DWORD dwOwner) = 0;
    // The open as KRNHAL_CC_OPEN does it.
    virtual HRESULT OpenNow() = 0;
    // IKRNHAL Read with these arguments.
    virtual HRESULT ReadNow(BSTR strMMRasterName, BSTR strMMMetaData, LONG lSessionBoundary) = 0;

protected:
    ~IParkedScanner() = default;
};
