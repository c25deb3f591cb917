// What a scanner object knows its parent by: the HAL COM object's CHALScannnerT part for a client
// scanner object, the service module for the service-owned one.
#pragma once

#include <string>

#include "platform/winapi/types.h"

class CKRNHALScanner;

class IHALScannerParent {
public:
    // Lets go of the parent's scanner object (the COM object's part); nothing on the module.
    virtual void ReleaseScanner() = 0;
    // The dead-client sweep (the module's); nothing on the COM object's part.
    virtual void CleanupDeadClients() = 0;
    // Records pScanner as a client that wants the service's button polling stopped, for the
    // process dwProcessId (the process at the other end of the caller's connection).
    virtual void RegisterClient(CKRNHALScanner* pScanner, DWORD dwProcessId) = 0;
    virtual void UnregisterClient(CKRNHALScanner* pScanner) = 0;
    // The device's friendly name as the module knows it now (the main loop may fill it in later);
    // the COM object's part answers its module's.
    virtual std::u16string GetFriendlyName() = 0;

protected:
    ~IHALScannerParent() = default;
};
