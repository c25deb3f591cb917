// The slots whose work comes with the raster transfer and the installation housekeeping. Until
// then they answer plainly and change nothing.
#include "hal/service/scanner/CKRNHALScanner.h"

HRESULT CKRNHALScannerBase::raw_Read(BSTR, BSTR, LONG) {
    return E_NOTIMPL;
}

void CKRNHALScannerBase::DeviceEvent(DWORD, const WCHAR*, const GUID&) {}
