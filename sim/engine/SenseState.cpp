// SenseState: the pending sense and the standing conditions set and cleared, BUSY and becoming
// ready counted by commands or platform time, and what REQUEST SENSE and each command take from
// them.
#include "sim/engine/SenseState.h"

#include "platform/kernel32/clock.h"

namespace sim {

// Each public method locks this mutex for its whole body, so the takes below test and clear in one
// step.
SenseState::SenseState(SharedDeviceMutex mutex) : m_mutex(std::move(mutex)) {}

void SenseState::SetPending(const Sense& sense) {
    DeviceGuard lock(*m_mutex);
    m_pending = sense;
}

std::optional<Sense> SenseState::Pending() const {
    DeviceGuard lock(*m_mutex);
    return m_pending;
}

void SenseState::ClearPending() {
    DeviceGuard lock(*m_mutex);
    m_pending.reset();
}

void SenseState::SetCoverOpen(bool open) {
    DeviceGuard lock(*m_mutex);
    m_bCoverOpen = open;
}

bool SenseState::CoverOpen() const {
    DeviceGuard lock(*m_mutex);
    return m_bCoverOpen;
}

void SenseState::SetImprinterDoorOpen(bool open) {
    DeviceGuard lock(*m_mutex);
    m_bImprinterDoorOpen = open;
}

bool SenseState::ImprinterDoorOpen() const {
    DeviceGuard lock(*m_mutex);
    return m_bImprinterDoorOpen;
}

void SenseState::RaiseUnitAttention() {
    DeviceGuard lock(*m_mutex);
    m_bUnitAttention = true;
}

void SenseState::ClearUnitAttention() {
    DeviceGuard lock(*m_mutex);
    m_bUnitAttention = false;
}

bool SenseState::UnitAttentionPending() const {
    DeviceGuard lock(*m_mutex);
    return m_bUnitAttention;
}

// Replaces what was left of an earlier count instead of adding to it; 0 ends it. A span set by
// SetBusyFor is kept apart and is not touched.
void SenseState::SetBusyForCommands(unsigned commands) {
    DeviceGuard lock(*m_mutex);
    m_busyCommands = commands;
}

unsigned SenseState::BusyCommandsLeft() const {
    DeviceGuard lock(*m_mutex);
    return m_busyCommands;
}

void SenseState::SetBusyFor(DWORD milliseconds) {
    DeviceGuard lock(*m_mutex);
    // Kept as an absolute deadline, which a later call replaces. TakeBusy compares with a strict
    // less-than, so a span of 0 is over at once.
    m_ullBusyUntil = GetTickCount64() + milliseconds;
}

void SenseState::SetBecomingReadyForCommands(unsigned commands) {
    DeviceGuard lock(*m_mutex);
    m_notReadyCommands = commands;
}

void SenseState::SetBecomingReadyFor(DWORD milliseconds) {
    DeviceGuard lock(*m_mutex);
    m_ullReadyAt = GetTickCount64() + milliseconds;
}

bool SenseState::IsBecomingReady() const {
    DeviceGuard lock(*m_mutex);
    return m_notReadyCommands > 0 || GetTickCount64() < m_ullReadyAt;
}

// Takes no lock itself: TakeForRequestSense calls it with the mutex held. The order of the tests
// is the precedence, and nothing is consumed, so REQUEST SENSE does not use up the becoming-ready
// count.
std::optional<Sense> SenseState::StandingCondition() const {
    if (m_bUnitAttention) {
        return senses::UnitAttention;
    }
    if (m_bCoverOpen) {
        return senses::CoverOpen;
    }
    if (m_bImprinterDoorOpen) {
        return senses::ImprinterDoorOpen;
    }
    if (m_notReadyCommands > 0 || GetTickCount64() < m_ullReadyAt) {
        return senses::BecomingReady;
    }
    return std::nullopt;
}

Sense SenseState::TakeForRequestSense() {
    DeviceGuard lock(*m_mutex);
    // The pending sense goes out alone; a unit attention raised meanwhile stays set for a later
    // command.
    if (m_pending) {
        const Sense sense = *m_pending;
        m_pending.reset();
        return sense;
    }
    const std::optional<Sense> standing = StandingCondition();
    if (!standing) {
        return senses::NoSense;
    }
    // Only the unit attention is one-shot. An open cover or door is reported again until its
    // setter clears it.
    if (standing->SameCondition(senses::UnitAttention)) {
        m_bUnitAttention = false;
    }
    return *standing;
}

bool SenseState::TakeBusy() {
    DeviceGuard lock(*m_mutex);
    // The count goes before the clock, whose span runs on meanwhile. After SetBusyForCommands(2),
    // two calls return true and the third is decided by the deadline alone.
    if (m_busyCommands > 0) {
        --m_busyCommands;
        return true;
    }
    return GetTickCount64() < m_ullBusyUntil;
}

std::optional<Sense> SenseState::TakeUnitAttention() {
    DeviceGuard lock(*m_mutex);
    if (!m_bUnitAttention) {
        return std::nullopt;
    }
    m_bUnitAttention = false;
    return senses::UnitAttention;
}

std::optional<Sense> SenseState::TakeNotReady() {
    DeviceGuard lock(*m_mutex);
    // Cover and door are tested before the count, so a command they refuse does not use it up: a
    // count of 3 is still 3 when the cover closes.
    if (m_bCoverOpen) {
        return senses::CoverOpen;
    }
    if (m_bImprinterDoorOpen) {
        return senses::ImprinterDoorOpen;
    }
    if (m_notReadyCommands > 0) {
        --m_notReadyCommands;
        return senses::BecomingReady;
    }
    if (GetTickCount64() < m_ullReadyAt) {
        return senses::BecomingReady;
    }
    return std::nullopt;
}

} // namespace sim
