// The failure answer of a call that reports through the thread's last error:
// `return platform::Fail(ERROR_INVALID_PARAMETER);` sets the error and answers FALSE.
#pragma once

#include "platform/winapi/errors.h"
#include "platform/winapi/types.h"

namespace platform {

inline BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// The same for a call whose failure is another value: a null or invalid handle, a zero count.
template <typename Result> Result Fail(DWORD error, Result failure) {
    SetLastError(error);
    return failure;
}

} // namespace platform
