// The clock's current segment as every thread of the process reads it, without a lock. One writer
// at a time (under the clock's own lock) makes the sequence odd, stores the fields and makes it
// even again; a reader reads the fields and the host clock and tries again when the sequence was
// odd or moved meanwhile. So each reading pairs a host instant with the segment that was current
// at that instant, and a change that starts its segment at an instant it takes while the sequence
// is odd never lets a reading step back. Writes are rare (a speed change, another prefix).
#pragma once

#include <sched.h>

#include <atomic>
#include <cstdint>

#include "platform/kernel32/clock_file.h"

namespace platform {

class PublishedClock {
public:
    struct Reading {
        ClockState state;
        std::int64_t monoNs; // the host's monotonic clock, read while state was current
    };

    Reading Read() const {
        for (;;) {
            const std::uint64_t before = m_sequence.load(std::memory_order_acquire);
            if ((before & 1) != 0) {
                ::sched_yield(); // a change is under way; it writes the clock file meanwhile
                continue;
            }
            Reading reading;
            reading.state.fromFile = m_fromFile.load(std::memory_order_acquire);
            reading.state.speed = m_speed.load(std::memory_order_acquire);
            reading.state.originMonoNs = m_originMonoNs.load(std::memory_order_acquire);
            reading.state.clockAtOriginNs = m_clockAtOriginNs.load(std::memory_order_acquire);
            reading.state.utcAtOriginNs = m_utcAtOriginNs.load(std::memory_order_acquire);
            reading.monoNs = ReadHostClock(CLOCK_MONOTONIC);
            if (m_sequence.load(std::memory_order_seq_cst) == before) {
                return reading;
            }
        }
    }

    // The writer's part, one at a time: Begin, then Finish with the new segment or with null to
    // keep the current one. Readers wait in between.
    void BeginChange() {
        m_sequence.store(m_sequence.load(std::memory_order_relaxed) + 1, std::memory_order_seq_cst);
    }
    void FinishChange(const ClockState* state) {
        if (state != nullptr) {
            m_fromFile.store(state->fromFile, std::memory_order_release);
            m_speed.store(state->speed, std::memory_order_release);
            m_originMonoNs.store(state->originMonoNs, std::memory_order_release);
            m_clockAtOriginNs.store(state->clockAtOriginNs, std::memory_order_release);
            m_utcAtOriginNs.store(state->utcAtOriginNs, std::memory_order_release);
        }
        m_sequence.store(m_sequence.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }
    void Store(const ClockState& state) {
        BeginChange();
        FinishChange(&state);
    }

private:
    std::atomic<std::uint64_t> m_sequence{0};
    std::atomic<bool> m_fromFile{false};
    std::atomic<double> m_speed{1.0};
    std::atomic<std::int64_t> m_originMonoNs{0};
    std::atomic<std::int64_t> m_clockAtOriginNs{0};
    std::atomic<std::int64_t> m_utcAtOriginNs{0};
};

} // namespace platform
