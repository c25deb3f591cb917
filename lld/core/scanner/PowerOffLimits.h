// The administrator's switch that disables automatic power-off, and the allowed power-off range
// of a scanner by its model and firmware revision.
#pragma once

#include <optional>

#include "lld/device/records/QueryRecords.h"
#include "platform/winapi/types.h"

struct PowerOffRange {
    WORD wMinimum;
    WORD wMaximum;
    WORD wDefault;
};

// The range of the model named in the INQUIRY product id, for its revision and the region; none
// for a scanner without a power-off timer.
std::optional<PowerOffRange> PowerOffRangeFor(const InquiryData& inquiry, bool bNorthAmerica);

// HKLM "software\morvaleen" DisablePowerOff: a REG_DWORD other than 0.
bool IsPowerOffDisabled();
