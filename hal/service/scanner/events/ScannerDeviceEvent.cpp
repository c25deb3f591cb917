// The scanner object's device events: the arrival of a scanner of the same vendor and product
// starts the installation housekeeping. Runs on the service control handler's thread and takes
// no lock.
#include "hal/service/scanner/CKRNHALScanner.h"
#include "hal/service/scanner/events/InstallationHousekeeping.h"
#include "platform/win32.h"

void CKRNHALScannerBase::DeviceEvent(DWORD dwEventType, const WCHAR* pszDeviceName, const GUID&) {
    if (dwEventType != DBT_DEVICEARRIVAL) {
        return;
    }
    const UsbProductIds own = ReadUsbProductIds(m_strDevicePath);
    const UsbProductIds arriving = ReadUsbProductIds(pszDeviceName == nullptr ? u"" : pszDeviceName);
    if (own.dwVendorId == 0 || own.dwProductId == 0 || own.dwVendorId != arriving.dwVendorId ||
        own.dwProductId != arriving.dwProductId) {
        return;
    }
    WCHAR szModule[MAX_PATH] = {};
    const DWORD cchModule = GetModuleFileNameW(nullptr, szModule, MAX_PATH);
    if (cchModule == 0 || cchModule >= MAX_PATH) {
        return;
    }
    CInstallationHousekeeping(std::u16string(szModule, cchModule), *this).Run();
}
