// Whether an event is set, looked at without waiting.
#pragma once

#include "platform/win32.h"

namespace testing_support {

inline bool IsSet(HANDLE hEvent) {
    return WaitForSingleObject(hEvent, 0) == WAIT_OBJECT_0;
}

} // namespace testing_support
