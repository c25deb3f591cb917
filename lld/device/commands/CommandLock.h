// CommandLock: one process-wide critical section that makes every device command of the process
// exclusive, from its command block to its status block, whatever object or thread issues it.
// It exists while any CEngineInterface does: the first one creates it, the last one deletes it.
#pragma once

#include "platform/win32.h"

// Held by each CEngineInterface for its whole life.
class CCommandLockUser {
public:
    CCommandLockUser();
    ~CCommandLockUser();
    CCommandLockUser(const CCommandLockUser&) = delete;
    CCommandLockUser& operator=(const CCommandLockUser&) = delete;

    // Valid while this user exists.
    CRITICAL_SECTION* Lock() const;
};
