// CScannerEnum::FindScanners: the walk over the imaging interfaces, bounded, keeping the scanners the driver
// serves.
#include "lld/device/access/ScannerEnum.h"

#include "lld/device/access/DeviceInterfaces.h"
#include "support/log/LogLine.h"

namespace {

// Far more interfaces than any machine has; a walk that reaches it is chasing arrivals.
constexpr DWORD kMaxInterfaces = 4096;

} // namespace

CScannerEnum::CScannerEnum() : CLogClient(u"Scanner Enumerator") {}

bool CScannerEnum::FindScanners() {
    m_FoundPaths.clear();
    for (DWORD dwIndex = 0; dwIndex < kMaxInterfaces; ++dwIndex) {
        std::u16string strPath;
        {
            // A fresh set for every index, freed before the path is looked at.
            const CDeviceInfoSet set;
            if (set.GetError() != ERROR_SUCCESS) {
                break;
            }
            const CDeviceInterfaceDetail detail(set, dwIndex);
            if (detail.GetError() == ERROR_SUCCESS) {
                strPath = detail.GetDevicePath();
            }
        }
        if (strPath.empty()) {
            break;
        }
        if (IsMatchingDevice(strPath)) {
            m_FoundPaths.push_back(strPath);
            KRN_LOG_INFO(*this, u"Device %s recognized, adding to list", strPath.c_str());
        } else {
            KRN_LOG_INFO(*this, u"Device %s not recognized, skipping", strPath.c_str());
        }
    }
    const bool bFound = !m_FoundPaths.empty();
    KRN_LOG_INFO(*this, u"FindScanners Exit [%s]", bFound ? u"TRUE" : u"FALSE");
    return bFound;
}

bool CScannerEnum::IsMatchingDevice(const std::u16string& strPath) {
    if (m_dwVendorId == SCANNER_ENUM_ANY_ID) {
        return false;
    }
    const std::u16string strVendor = CLogInterface::Format(u"vid_%04x", m_dwVendorId);
    if (strPath.find(strVendor) == std::u16string::npos) {
        return false;
    }
    if (m_dwProductId == SCANNER_ENUM_ANY_ID) {
        return true;
    }
    const std::u16string strProduct = CLogInterface::Format(u"pid_%04x", m_dwProductId);
    return strPath.find(strProduct) != std::u16string::npos;
}
