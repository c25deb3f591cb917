// Sets the process-wide device values for a test without a device, and puts back what was there
// when the test ends. Hold one as a member of the test (or on the stack) and set what the test
// needs; everything not set keeps the value it had.
#pragma once

#include <string>

#include "lld/settings/nvdata/DeviceValues.h"

namespace settings_tests {

class ScopedDeviceValues {
public:
    ScopedDeviceValues() : m_Saved(GetDeviceValues()) {}
    ~ScopedDeviceValues() {
        ChangeDeviceValues([this](EngineDeviceValues& values) { values = m_Saved; });
    }

    ScopedDeviceValues(const ScopedDeviceValues&) = delete;
    ScopedDeviceValues& operator=(const ScopedDeviceValues&) = delete;

    // Starts from the values a process has before any scanner is opened.
    ScopedDeviceValues& Clear() {
        ChangeDeviceValues([](EngineDeviceValues& values) { values = EngineDeviceValues{}; });
        return *this;
    }
    ScopedDeviceValues& SupportBytes(const SupportInfo& info) {
        ChangeDeviceValues([&info](EngineDeviceValues& values) { values.supportInfo = info; });
        return *this;
    }
    // The feature byte and the font byte, the two the settings model reads bit by bit.
    ScopedDeviceValues& SupportFeatures(BYTE byFeatures, BYTE byPFont = 0, BYTE bysRGB = 0) {
        ChangeDeviceValues([=](EngineDeviceValues& values) {
            values.supportInfo.bySupportedFeatures = byFeatures;
            values.supportInfo.byPFont = byPFont;
            values.supportInfo.bysRGB = bysRGB;
        });
        return *this;
    }
    ScopedDeviceValues& MaxLength(WORD wMaxLength) {
        ChangeDeviceValues([=](EngineDeviceValues& values) { values.wMaxLength = wMaxLength; });
        return *this;
    }
    ScopedDeviceValues& Counters(DWORD dwTotal, DWORD dwRollerReplacement, DWORD dwRollerCleaning,
                                 DWORD dwReplacementWarning = 0, DWORD dwCleaningWarning = 0) {
        ChangeDeviceValues([=](EngineDeviceValues& values) {
            values.dwTotalCount = dwTotal;
            values.dwRollerReplacementCount = dwRollerReplacement;
            values.dwRollerCleaningCount = dwRollerCleaning;
            values.dwRollerReplacementWarning = dwReplacementWarning;
            values.dwRollerCleaningWarning = dwCleaningWarning;
        });
        return *this;
    }
    ScopedDeviceValues& SerialNumber(const std::u16string& strSerial) {
        ChangeDeviceValues([&strSerial](EngineDeviceValues& values) { values.strSerialNumber = strSerial; });
        return *this;
    }
    ScopedDeviceValues& FirmwareRevision(const std::u16string& strRevision) {
        ChangeDeviceValues(
            [&strRevision](EngineDeviceValues& values) { values.strFirmwareRevision = strRevision; });
        return *this;
    }
    // Minutes: the time-outs in force and the device's power-off range.
    ScopedDeviceValues& Times(int iPowerSaving, int iPowerOff, WORD wOffMinimum = 0, WORD wOffMaximum = 0,
                              WORD wOffDefault = 0) {
        ChangeDeviceValues([=](EngineDeviceValues& values) {
            values.iPowerSavingTime = iPowerSaving;
            values.iPowerOffTime = iPowerOff;
            values.wPowerOffMinimum = wOffMinimum;
            values.wPowerOffMaximum = wOffMaximum;
            values.wPowerOffDefault = wOffDefault;
        });
        return *this;
    }

private:
    EngineDeviceValues m_Saved;
};

} // namespace settings_tests
