// The Win32 error that Windows reports where the host answers with an errno value: one map for
// the whole platform, so a failure reads the same whichever call met it.
#pragma once

#include "platform/winapi/errors.h"

namespace platform {

// 0 is ERROR_SUCCESS and an errno value without a Windows counterpart is ERROR_GEN_FAILURE.
// ENOENT is ERROR_FILE_NOT_FOUND: a call on a path that must tell a missing folder from a
// missing file asks FileErrorFromErrno (kernel32/file/files.h) instead. A caller whose call
// means something narrower by an errno value (mmap's EINVAL, a lock's EWOULDBLOCK) checks that
// value before it asks here.
DWORD Win32ErrorFromErrno(int error);

} // namespace platform
