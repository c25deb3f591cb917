// The scanner object that both kinds of HAL scanner object are: a client's (one per HAL COM
// object) and the service's own, which alone runs a button thread.
#pragma once

#include "hal/service/scanner/CKRNHALScannerBase.h"

class CKRNHALScanner : public CKRNHALScannerBase {
public:
    using CKRNHALScannerBase::CKRNHALScannerBase;

    DWORD ButtonThread() override;

protected:
    ~CKRNHALScanner() override = default;

private:
    // The poll loop of ButtonThread, on the thread's open connection.
    void PollButtons(ButtonThreadControl& control, void* pvDevHandle, DWORD dwDisable);
};

// A counted reference to a scanner object, released at the end of its scope.
class CKRNHALScannerRef {
public:
    CKRNHALScannerRef() = default;
    // Takes a new reference on pScanner (which may be null).
    explicit CKRNHALScannerRef(CKRNHALScanner* pScanner) : m_pScanner(pScanner) {
        if (m_pScanner != nullptr) {
            m_pScanner->AddRef();
        }
    }
    ~CKRNHALScannerRef() { Reset(); }
    CKRNHALScannerRef(CKRNHALScannerRef&& other) noexcept : m_pScanner(other.m_pScanner) {
        other.m_pScanner = nullptr;
    }
    CKRNHALScannerRef& operator=(CKRNHALScannerRef&& other) noexcept {
        if (this != &other) {
            Reset();
            m_pScanner = other.m_pScanner;
            other.m_pScanner = nullptr;
        }
        return *this;
    }
    CKRNHALScannerRef(const CKRNHALScannerRef& other) : CKRNHALScannerRef(other.m_pScanner) {}
    CKRNHALScannerRef& operator=(const CKRNHALScannerRef& other) {
        CKRNHALScannerRef copy(other);
        *this = std::move(copy);
        return *this;
    }

    void Reset() {
        if (m_pScanner != nullptr) {
            m_pScanner->Release();
            m_pScanner = nullptr;
        }
    }
    CKRNHALScanner* Get() const { return m_pScanner; }
    CKRNHALScanner* operator->() const { return m_pScanner; }
    explicit operator bool() const { return m_pScanner != nullptr; }

private:
    CKRNHALScanner* m_pScanner = nullptr;
};
