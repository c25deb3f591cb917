// The KRNScanner information text: one element a line, each line after the root's start tag
// indented by a tab, every line ended by CR LF; texts in CDATA sections, numbers in decimal.
#pragma once

#include <optional>
#include <string>

#include "lld/device/records/QueryRecords.h"
#include "platform/winapi/types.h"

struct ScannerInfoFacts {
    std::u16string strProductName;
    std::u16string strVendorName;
    DWORD dwProductId = 0;
    DWORD dwVendorId = 0;
    std::u16string strModel;
    std::u16string strSerialNumber;
    std::u16string strFirmwareVersion;
    std::u16string strDriverVersion;
    std::u16string strDataSourceVersion;
    WORD wPowerSaveTimeout = 0;
    // Only for a scanner with a power-off timer.
    std::optional<WORD> wPowerOffTimeout;
    DWORD dwClearRollerScanCount = 0;
    DWORD dwRollerScanCount = 0;
    DWORD dwRollerScanWarning = 0;
    DWORD dwClearRollerScanWarning = 0;
    DWORD dwADFCount = 0;
    SupportInfo supportInfo{};
    bool bCanUpdateFirmware = false;
    // Only when the firmware can be updated.
    std::u16string strDefaultFirmwareVersion;
};

std::u16string ComposeScannerInfo(const ScannerInfoFacts& facts);
