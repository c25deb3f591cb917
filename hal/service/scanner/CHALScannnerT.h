// The part of every HAL COM object that owns its scanner object and is that object's parent.
//
// The COM object holds the scanner object's first reference. ReleaseScanner (the COM object's
// end, or the service's sweep of a client whose process ended) takes the object out of the
// module's lists and drops that reference; a call still in progress keeps its own reference, so
// the object ends only when that call returns. After ReleaseScanner the COM object has no scanner
// object and its IKRNHAL methods answer E_UNEXPECTED.
#pragma once

#include <mutex>

#include "hal/service/scanner/CKRNHALScanner.h"
#include "hal/service/scanner/IHALServiceModule.h"

template <class TScanner> class CHALScannnerT : public IHALScannerParent {
public:
    CHALScannnerT() = default;
    CHALScannnerT(const CHALScannnerT&) = delete;
    CHALScannnerT& operator=(const CHALScannnerT&) = delete;

    // Makes the scanner object from the module's identity and appends it to the module's
    // all-scanners list; false without a module or an object.
    bool FinalConstruct() {
        m_pModule = GetHALServiceModule();
        if (m_pModule == nullptr) {
            return false;
        }
        const HALScannerIdentity identity = m_pModule->GetScannerIdentity();
        auto* pScanner =
            new (std::nothrow) TScanner(this, identity.strDevicePath, identity.strLLDName,
                                        identity.strFirmwareUpdater, false, &m_pModule->GetScanInProgress());
        if (pScanner == nullptr) {
            return false;
        }
        {
            std::lock_guard<std::mutex> guard(m_ScannerMutex);
            m_pScanner = pScanner;
        }
        m_pModule->AddScanner(pScanner);
        return true;
    }

    void ReleaseScanner() override {
        TScanner* pScanner = nullptr;
        {
            std::lock_guard<std::mutex> guard(m_ScannerMutex);
            pScanner = m_pScanner;
            m_pScanner = nullptr;
        }
        if (m_pModule != nullptr) {
            m_pModule->RemoveScanner(pScanner);
        }
        if (pScanner != nullptr) {
            pScanner->OwnerGone();
            pScanner->Release();
        }
    }
    void CleanupDeadClients() override {}
    void RegisterClient(CKRNHALScanner* pScanner, DWORD dwProcessId) override {
        if (m_pModule != nullptr) {
            m_pModule->RegisterClient(pScanner, dwProcessId);
        }
    }
    void UnregisterClient(CKRNHALScanner* pScanner) override {
        if (m_pModule != nullptr) {
            m_pModule->UnregisterClient(pScanner);
        }
    }

    std::u16string GetFriendlyName() override {
        return m_pModule != nullptr ? m_pModule->GetFriendlyName() : std::u16string();
    }

    // A reference to the scanner object for one call; empty once it was released.
    CKRNHALScannerRef AcquireScanner() {
        std::lock_guard<std::mutex> guard(m_ScannerMutex);
        return CKRNHALScannerRef(m_pScanner);
    }
    IHALServiceModule* Module() const { return m_pModule; }

protected:
    ~CHALScannnerT() { ReleaseScanner(); }

private:
    std::mutex m_ScannerMutex;
    TScanner* m_pScanner = nullptr;
    IHALServiceModule* m_pModule = nullptr;
};
