// The power-off limits: which power-off times a model and firmware revision allow, and what the
// driver writes to the device when it opens a scanner whose power-off time is outside them.
#include "lld/core/scanner/PowerOffLimits.h"

#include <cstring>
#include <string_view>

#include "lld/core/scanner/EngineLLD.h"
#include "lld/device/access/RegionCheck.h"
#include "lld/settings/nvdata/DeviceValues.h"
#include "platform/win32.h"

namespace {

constexpr std::size_t kRevisionLength = 4;
constexpr PowerOffRange kShortRange = {0, 60, 45};
constexpr PowerOffRange kShortRangeNorthAmerica = {0, 60, 0};
constexpr PowerOffRange kLongRange = {30, 4320, 240};
constexpr PowerOffRange kLongRangeNorthAmerica = {0, 4320, 0};

// The revision's first four characters against the reference, byte by byte.
int CompareRevision(const InquiryData& inquiry, const char* pszReference) {
    return std::memcmp(inquiry.byProductRevLvl, pszReference, kRevisionLength);
}

} // namespace

std::optional<PowerOffRange> PowerOffRangeFor(const InquiryData& inquiry, bool bNorthAmerica) {
    // The product id fills its 16 bytes without a terminator.
    const std::string_view product(reinterpret_cast<const char*>(inquiry.byProductID),
                                   sizeof(inquiry.byProductID));
    const PowerOffRange shortRange = bNorthAmerica ? kShortRangeNorthAmerica : kShortRange;
    const PowerOffRange longRange = bNorthAmerica ? kLongRangeNorthAmerica : kLongRange;
    if (product.find("7725") != std::string_view::npos || product.find("8872") != std::string_view::npos) {
        return CompareRevision(inquiry, "1.02") > 0 ? longRange : shortRange;
    }
    if (product.find("6610") != std::string_view::npos || product.find("6619") != std::string_view::npos) {
        const int iOrder = CompareRevision(inquiry, "1.10");
        if (iOrder < 0) {
            return std::nullopt;
        }
        return iOrder > 0 ? longRange : shortRange;
    }
    return std::nullopt;
}

bool IsPowerOffDisabled() {
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\morvaleen", 0, KEY_READ | KEY_WOW64_64KEY, &hKey) !=
        ERROR_SUCCESS) {
        return false;
    }
    DWORD dwValue = 0;
    DWORD dwType = 0;
    DWORD dwSize = sizeof(dwValue);
    const LSTATUS status = RegQueryValueExW(hKey, u"DisablePowerOff", nullptr, &dwType,
                                            reinterpret_cast<BYTE*>(&dwValue), &dwSize);
    RegCloseKey(hKey);
    return status == ERROR_SUCCESS && dwType == REG_DWORD && dwSize == sizeof(dwValue) && dwValue != 0;
}

bool CKRNEngineLLD::SetPowerOffLimits(const InquiryData& inquiry) {
    const std::optional<PowerOffRange> range = PowerOffRangeFor(inquiry, IsNorthAmericaRegion());
    if (!range) {
        return false;
    }
    ChangeDeviceValues([&](EngineDeviceValues& values) {
        values.wPowerOffMinimum = range->wMinimum;
        values.wPowerOffMaximum = range->wMaximum;
        values.wPowerOffDefault = range->wDefault;
    });
    return true;
}

void CKRNEngineLLD::ApplyPowerOffRules(const InquiryData& inquiry, WORD wSleepTime, WORD* pwOffTime) {
    const bool bLimitsApply = SetPowerOffLimits(inquiry);
    if (IsPowerOffDisabled()) {
        // The switch outranks the model's minimum: the 0 it leaves on the device is not raised to
        // the default at the next open, which would turn automatic power-off on every other time.
        if (*pwOffTime != 0) {
            SetDeviceTimeout(m_dwDeviceTimeout);
            if (m_EngineScanner.SetSleepTime(wSleepTime, 0)) {
                *pwOffTime = 0;
            }
        }
        return;
    }
    const EngineDeviceValues values = GetDeviceValues();
    if (bLimitsApply && *pwOffTime < values.wPowerOffMinimum) {
        SetDeviceTimeout(m_dwDeviceTimeout);
        if (m_EngineScanner.SetSleepTime(wSleepTime, values.wPowerOffDefault)) {
            *pwOffTime = values.wPowerOffDefault;
        }
    }
}
