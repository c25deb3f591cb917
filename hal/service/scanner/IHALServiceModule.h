// What the scanner objects and the HAL COM objects need of the service module: the identity they
// are built with, the list of client scanner objects, client registration and the process-wide
// scan-in-progress state. The service module implements it and announces itself with
// SetHALServiceModule before any HAL COM object is made.
//
// Scanner objects are reference-counted (CKRNHALScanner::AddRef and Release). The all-scanners
// list holds no reference: an object is in it from CHALScannnerT::FinalConstruct until its COM
// object lets it go (RemoveScanner comes before that part's Release). Whoever works with an
// object outside the list lock (the sweep, the event fan-out) takes a reference under the lock
// and works after releasing the lock, so that an object is never destroyed while a call on it
// is in progress.
#pragma once

#include <string>

#include "hal/service/scanner/IHALScannerParent.h"

class CParkedRequests;
class CScanInProgress;

// The texts every scanner object is constructed with.
struct HALScannerIdentity {
    std::u16string strDevicePath;      // the driver key's SymbolicName
    std::u16string strLLDName;         // "scanlld.dll"
    std::u16string strFirmwareUpdater; // the driver key's FIRMWARE_UPDATER
};

class IHALServiceModule : public IHALScannerParent {
public:
    virtual HALScannerIdentity GetScannerIdentity() = 0;
    // Appends a new client scanner object to the all-scanners list, under the scanner-list lock.
    virtual void AddScanner(CKRNHALScanner* pScanner) = 0;
    // Takes the object out of the all-scanners list and out of the clients.
    virtual void RemoveScanner(CKRNHALScanner* pScanner) = 0;
    // The process-wide scan-in-progress state, which lives as long as the module.
    virtual CScanInProgress& GetScanInProgress() = 0;
    // The requests of other processes' clients that wait to be served on the main thread, which
    // live as long as the module.
    virtual CParkedRequests& GetParkedRequests() = 0;
    // Whether a stop or shutdown of the service has been asked for: a long call ends early.
    virtual bool IsStopping() = 0;

protected:
    ~IHALServiceModule() = default;
};

// The module of this process; null until one is set. The HAL COM objects find it here.
IHALServiceModule* GetHALServiceModule();
void SetHALServiceModule(IHALServiceModule* pModule);
// The module's parked requests; null without a module (nothing is parked then).
CParkedRequests* ServiceParkedRequests();
