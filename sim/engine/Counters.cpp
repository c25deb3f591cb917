// Counters: the counts and thresholds set and read, a sheet counted, the counter, threshold and
// sleep records the device answers with and the writes and resets it takes, and sleep.
#include "sim/engine/Counters.h"

#include <algorithm>

namespace sim {

// Holds the sheet counts, their thresholds and the power timers, and converts them to and from the
// byte records exchanged with the host. CountSheet raises the counts, Reset zeroes one of the two
// maintenance counts, and the record methods read or write fields at fixed offsets. Nothing here
// compares a count with its threshold. Record lengths are not checked against the minimum, so
// callers must pass enough bytes.
Counters::Counters(SharedDeviceMutex mutex) : m_mutex(std::move(mutex)), m_thresholdExtra(4, 0) {
    // These replace the zero defaults of the header, so a new device starts with both thresholds
    // above its counts.
    m_cleaningThreshold = 50000;
    m_replacementThreshold = 200000;
}

DWORD Counters::Total() const {
    DeviceGuard lock(*m_mutex);
    return m_total;
}

DWORD Counters::SinceCleaning() const {
    DeviceGuard lock(*m_mutex);
    return m_sinceCleaning;
}

DWORD Counters::SinceReplacement() const {
    DeviceGuard lock(*m_mutex);
    return m_sinceReplacement;
}

DWORD Counters::CleaningThreshold() const {
    DeviceGuard lock(*m_mutex);
    return m_cleaningThreshold;
}

DWORD Counters::ReplacementThreshold() const {
    DeviceGuard lock(*m_mutex);
    return m_replacementThreshold;
}

void Counters::SetTotal(DWORD value) {
    DeviceGuard lock(*m_mutex);
    m_total = value;
}

void Counters::SetCounts(DWORD sinceCleaning, DWORD sinceReplacement) {
    DeviceGuard lock(*m_mutex);
    m_sinceCleaning = sinceCleaning;
    m_sinceReplacement = sinceReplacement;
}

// Leaves the four extra bytes alone; only WriteThresholds can change those.
void Counters::SetThresholds(DWORD cleaning, DWORD replacement) {
    DeviceGuard lock(*m_mutex);
    m_cleaningThreshold = cleaning;
    m_replacementThreshold = replacement;
}

Bytes Counters::ThresholdExtra() const {
    DeviceGuard lock(*m_mutex);
    return m_thresholdExtra;
}

unsigned Counters::CleaningResets() const {
    DeviceGuard lock(*m_mutex);
    return m_cleaningResets;
}

unsigned Counters::ReplacementResets() const {
    DeviceGuard lock(*m_mutex);
    return m_replacementResets;
}

WORD Counters::SleepTime() const {
    DeviceGuard lock(*m_mutex);
    return m_sleepTime;
}

WORD Counters::OffTime() const {
    DeviceGuard lock(*m_mutex);
    return m_offTime;
}

void Counters::SetSleepTimes(WORD sleepMinutes, WORD offMinutes) {
    DeviceGuard lock(*m_mutex);
    m_sleepTime = sleepMinutes;
    m_offTime = offMinutes;
}

// Only stores the flag. SleepRecord and WriteSleepRecord go by the record length alone, so the
// caller has to choose a length that suits the device.
void Counters::SetPowerOffSupported(bool supported) {
    DeviceGuard lock(*m_mutex);
    m_bPowerOffSupported = supported;
}

bool Counters::PowerOffSupported() const {
    DeviceGuard lock(*m_mutex);
    return m_bPowerOffSupported;
}

bool Counters::Asleep() const {
    DeviceGuard lock(*m_mutex);
    return m_bAsleep;
}

unsigned Counters::WakeCommands() const {
    DeviceGuard lock(*m_mutex);
    return m_wakeCommands;
}

// The total survives Reset: after three sheets and Reset(0x80) the total is 3, the cleaning count
// 0 and the replacement count 3.
void Counters::CountSheet() {
    DeviceGuard lock(*m_mutex);
    ++m_total;
    ++m_sinceCleaning;
    ++m_sinceReplacement;
}

Bytes Counters::CounterRecord() const {
    DeviceGuard lock(*m_mutex);
    // The total takes the first four bytes; the other ten stay zero.
    Bytes record(14, 0);
    Put32(&record[0], m_total);
    return record;
}

// The length must be at least 16 for the four values. In a 24-byte record, bytes 16 to 23 stay
// zero.
Bytes Counters::AllCountersRecord(DWORD length) const {
    DeviceGuard lock(*m_mutex);
    Bytes record(length, 0);
    Put32(&record[0], m_sinceCleaning);
    Put32(&record[4], m_sinceReplacement);
    Put32(&record[8], m_cleaningThreshold);
    Put32(&record[12], m_replacementThreshold);
    return record;
}

bool Counters::Reset(BYTE which) {
    DeviceGuard lock(*m_mutex);
    if (which == 0x40) {
        m_sinceReplacement = 0;
        ++m_replacementResets;
        return true;
    }
    if (which == 0x80) {
        m_sinceCleaning = 0;
        ++m_cleaningResets;
        return true;
    }
    return false;
}

// Needs at least 8 bytes. The extra bytes change only when the record reaches 12; a shorter one
// keeps the earlier ones.
void Counters::WriteThresholds(const Bytes& record) {
    DeviceGuard lock(*m_mutex);
    m_cleaningThreshold = Get32(&record[0]);
    m_replacementThreshold = Get32(&record[4]);
    if (record.size() >= 12) {
        m_thresholdExtra.assign(record.begin() + 8, record.begin() + 12);
    }
}

// Needs a length of at least 2; from 4 on, the off time follows the sleep time.
Bytes Counters::SleepRecord(DWORD length) const {
    DeviceGuard lock(*m_mutex);
    Bytes record(length, 0);
    Put16(&record[0], m_sleepTime);
    if (length >= 4) {
        Put16(&record[2], m_offTime);
    }
    return record;
}

void Counters::WriteSleepRecord(const Bytes& record) {
    DeviceGuard lock(*m_mutex);
    m_sleepTime = Get16(&record[0]);
    // A 2-byte record changes the sleep time and leaves the off time as it was.
    if (record.size() >= 4) {
        m_offTime = Get16(&record[2]);
    }
}

void Counters::SetAsleep(bool asleep) {
    DeviceGuard lock(*m_mutex);
    m_bAsleep = asleep;
    ++m_wakeCommands;
}

} // namespace sim
