// The wait for a scanner that another application holds. A scan whose program was killed holds
// the scanner in its HAL service until the service's next sweep of ended clients: the program
// tries again for that long and a second more before it reports the scanner in use, and says
// that it waits.
#pragma once

#include <optional>

#include "platform/winapi/types.h"

namespace krnscan {

class InUseWait {
public:
    // After a refusal for a scanner in use: true when the program should try again, after a short
    // pause; false once the wait is over or a stop signal came. The first call starts the wait and
    // says so on standard error.
    bool Again();
    // What is left of the wait, at most cap (platform milliseconds); cap before the wait starts.
    DWORD Left(DWORD cap) const;

private:
    std::optional<ULONGLONG> m_ullDeadline;
};

} // namespace krnscan
