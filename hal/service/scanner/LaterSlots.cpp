// The slots whose work comes with the button thread and the session reactions. Until then they
// answer plainly and change nothing.
#include "hal/service/scanner/CKRNHALScanner.h"

HRESULT CKRNHALScannerBase::SessionStateChanged(DWORD) {
    return S_OK;
}

DWORD CKRNHALScannerBase::ButtonThread() {
    return 0;
}

DWORD CKRNHALScanner::ButtonThread() {
    return 0;
}

HRESULT CKRNHALScannerBase::CreateInConsoleSession(REFCLSID, REFIID, void** ppv) {
    if (ppv != nullptr) {
        *ppv = nullptr;
    }
    return E_NOTIMPL;
}

bool CKRNHALScannerBase::IsFirmwareUpdateNeeded() {
    return false;
}

bool CKRNHALScannerBase::IsCalibrationNeeded() {
    return false;
}

void CKRNHALScannerBase::DeviceEvent(DWORD, const WCHAR*, const GUID&) {}
