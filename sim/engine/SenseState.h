// What the device answers to REQUEST SENSE and what keeps it from working: the pending sense of
// the last CHECK CONDITION, the standing conditions (cover open, imprinter door open, unit
// attention after power-on, reset or a firmware download), BUSY for a number of commands and
// becoming ready for a number of commands or a span of platform time.
#pragma once

#include <optional>

#include "sim/device/DeviceMutex.h"
#include "sim/engine/Sense.h"

namespace sim {

class SenseState {
public:
    explicit SenseState(SharedDeviceMutex mutex);

    // Set by every CHECK CONDITION; fetched and cleared by REQUEST SENSE; dropped by any other
    // command, as the device keeps the sense of the last command only.
    void SetPending(const Sense& sense);
    std::optional<Sense> Pending() const;
    void ClearPending();

    void SetCoverOpen(bool open);
    bool CoverOpen() const;
    void SetImprinterDoorOpen(bool open);
    bool ImprinterDoorOpen() const;

    // The next command but INQUIRY and REQUEST SENSE fails with UNIT ATTENTION, once.
    void RaiseUnitAttention();
    void ClearUnitAttention();
    bool UnitAttentionPending() const;

    // The next k commands (REQUEST SENSE excepted) answer BUSY.
    void SetBusyForCommands(unsigned commands);
    unsigned BusyCommandsLeft() const;
    // Every command (REQUEST SENSE excepted) answers BUSY until the platform clock has run this long.
    void SetBusyFor(DWORD milliseconds);
    // The next k media commands answer NOT READY, becoming ready; or all of them until the
    // platform clock has run this long.
    void SetBecomingReadyForCommands(unsigned commands);
    void SetBecomingReadyFor(DWORD milliseconds);
    bool IsBecomingReady() const;

    // Device side.
    // The answer of REQUEST SENSE: the pending sense, else the standing condition, else NO
    // SENSE. Clears the pending sense and a unit attention it reports.
    Sense TakeForRequestSense();
    // True when this command is to be answered BUSY (and counts it).
    bool TakeBusy();
    // The unit attention to report for this command, cleared as it is reported.
    std::optional<Sense> TakeUnitAttention();
    // Why a media command cannot run now (becoming ready counts the command), if anything.
    std::optional<Sense> TakeNotReady();

private:
    std::optional<Sense> StandingCondition() const;

    SharedDeviceMutex m_mutex;
    std::optional<Sense> m_pending;
    bool m_bCoverOpen = false;
    bool m_bImprinterDoorOpen = false;
    bool m_bUnitAttention = false;
    unsigned m_busyCommands = 0;
    ULONGLONG m_ullBusyUntil = 0;
    unsigned m_notReadyCommands = 0;
    ULONGLONG m_ullReadyAt = 0;
};

} // namespace sim
