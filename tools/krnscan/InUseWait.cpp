// InUseWait: the deadline set at the first try again (the service's sweep and a second), the pause between
// tries, and the time left for a lock's own time-out.
#include "tools/krnscan/InUseWait.h"

#include <cstdio>

#include "interfaces/DeadClientSweep.h"
#include "platform/win32.h"
#include "tools/krnscan/StopSignals.h"

namespace krnscan {
namespace {

// The service's sweep and a second for its work and the way there, in platform time as the sweep.
constexpr ULONGLONG kWaitMs = kDeadClientSweepMs + 1000;
constexpr DWORD kPauseMs = 100;

} // namespace

bool InUseWait::Again() {
    const ULONGLONG ullNow = GetTickCount64();
    if (!m_ullDeadline) {
        m_ullDeadline = ullNow + kWaitMs;
        std::fprintf(stderr,
                     "krnscan: the scanner is in use by another application: waiting up to %llu s for it\n",
                     static_cast<unsigned long long>((kWaitMs + 999) / 1000));
        std::fflush(stderr);
    }
    if (ullNow >= *m_ullDeadline || StopSignalReceived() != 0) {
        return false;
    }
    Sleep(kPauseMs);
    return StopSignalReceived() == 0;
}

DWORD InUseWait::Left(DWORD cap) const {
    if (!m_ullDeadline) {
        return cap;
    }
    const ULONGLONG ullNow = GetTickCount64();
    const ULONGLONG ullLeft = ullNow < *m_ullDeadline ? *m_ullDeadline - ullNow : 0;
    return ullLeft < cap ? static_cast<DWORD>(ullLeft) : cap;
}

} // namespace krnscan
