// The slot whose work comes with the raster transfer. Until then it answers plainly and changes
// nothing.
#include "hal/service/scanner/CKRNHALScanner.h"

HRESULT CKRNHALScannerBase::raw_Read(BSTR, BSTR, LONG) {
    return E_NOTIMPL;
}
