// The device values that every scanner object of the process shares: read from the device when a
// scanner is opened, merged into the supported settings and reported to clients. Scanners may be
// served on several threads, so every read and write goes through the one lock.
#pragma once

#include <functional>
#include <string>

#include "lld/device/records/QueryRecords.h"
#include "platform/winapi/types.h"

struct EngineDeviceValues {
    // Minutes.
    int iPowerSavingTime = 0;
    int iPowerOffTime = 0;
    WORD wPowerOffMinimum = 0;
    WORD wPowerOffMaximum = 4320;
    WORD wPowerOffDefault = 0;
    std::u16string strSerialNumber;
    std::u16string strFirmwareRevision;
    DWORD dwTotalCount = 0;
    DWORD dwRollerReplacementCount = 0;
    DWORD dwRollerCleaningCount = 0;
    DWORD dwRollerReplacementWarning = 0;
    DWORD dwRollerCleaningWarning = 0;
    SupportInfo supportInfo{};
    WORD wMaxLength = 0;
    // Set by the first successful settings initialisation of the process, never cleared.
    bool bSettingsInitialised = false;
};

// A copy of the values as they are now.
EngineDeviceValues GetDeviceValues();

// Runs the change on the values under the lock; the change must not call back into these functions.
void ChangeDeviceValues(const std::function<void(EngineDeviceValues&)>& change);
