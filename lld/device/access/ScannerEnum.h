// CScannerEnum: the scanners attached now. It walks the present device interfaces of the
// imaging class and keeps the paths that name the wanted USB vendor and product ids.
#pragma once

#include <string>
#include <vector>

#include "platform/winapi/types.h"
#include "support/log/LogClient.h"

// As a vendor id: matches no device. As a product id: matches every product of the vendor.
constexpr DWORD SCANNER_ENUM_ANY_ID = 0xFFFF;

class CScannerEnum : public CLogClient {
public:
    CScannerEnum();

    // Fills the found paths in enumeration order; true when at least one matched.
    bool FindScanners();
    bool IsMatchingDevice(const std::u16string& strPath);

    void SetVendorId(DWORD dwVendorId) { m_dwVendorId = dwVendorId; }
    void SetProductId(DWORD dwProductId) { m_dwProductId = dwProductId; }
    const std::vector<std::u16string>& GetFoundPaths() const { return m_FoundPaths; }

private:
    std::vector<std::u16string> m_FoundPaths;
    DWORD m_dwVendorId = 0;
    DWORD m_dwProductId = 0;
};
