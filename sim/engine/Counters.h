// The maintenance counters that scanning increments, their warning thresholds and resets, and the
// power timers: the power-saving and power-off times, whether the device has a power-off timer,
// and whether the host has put it to sleep. The 4-byte form of the power-timer records exists only
// on a device with the power-off timer; without it the records hold the sleep time alone.
#pragma once

#include "sim/device/Bytes.h"
#include "sim/device/DeviceMutex.h"

namespace sim {

class Counters {
public:
    explicit Counters(SharedDeviceMutex mutex);

    // The total page counter and the four maintenance values, by their place in the record.
    DWORD Total() const;
    DWORD SinceCleaning() const;    // ClearRollerScanCount
    DWORD SinceReplacement() const; // RollerScanCount
    DWORD CleaningThreshold() const;
    DWORD ReplacementThreshold() const;
    void SetTotal(DWORD value);
    void SetCounts(DWORD sinceCleaning, DWORD sinceReplacement);
    void SetThresholds(DWORD cleaning, DWORD replacement);
    // The four bytes after the thresholds of the group A record, as sent.
    Bytes ThresholdExtra() const;
    unsigned CleaningResets() const;
    unsigned ReplacementResets() const;

    WORD SleepTime() const;
    WORD OffTime() const;
    void SetSleepTimes(WORD sleepMinutes, WORD offMinutes);
    void SetPowerOffSupported(bool supported);
    bool PowerOffSupported() const;
    bool Asleep() const;
    unsigned WakeCommands() const;

    // Device side.
    void CountSheet();
    Bytes CounterRecord() const;                 // 14 bytes
    Bytes AllCountersRecord(DWORD length) const; // 16 or 24 bytes
    // 40h resets the replacement count, 80h the cleaning count; false for any other byte.
    bool Reset(BYTE which);
    void WriteThresholds(const Bytes& record);
    Bytes SleepRecord(DWORD length) const; // 2 or 4 bytes
    void WriteSleepRecord(const Bytes& record);
    void SetAsleep(bool asleep);

private:
    SharedDeviceMutex m_mutex;
    DWORD m_total = 0;
    DWORD m_sinceCleaning = 0;
    DWORD m_sinceReplacement = 0;
    DWORD m_cleaningThreshold = 0;
    DWORD m_replacementThreshold = 0;
    Bytes m_thresholdExtra;
    unsigned m_cleaningResets = 0;
    unsigned m_replacementResets = 0;
    WORD m_sleepTime = 15;
    WORD m_offTime = 240;
    bool m_bPowerOffSupported = true;
    bool m_bAsleep = false;
    unsigned m_wakeCommands = 0;
};

} // namespace sim
