// Raising the system's power events and session changes in the prefix, as the power manager and
// the session manager would: the platform server sends each to every running service that
// accepts it (SERVICE_ACCEPT_POWEREVENT, SERVICE_ACCEPT_SESSIONCHANGE). For tests and for the
// administrator's command platform-raise-event; only administrators may raise them.
#pragma once

#include "platform/winapi/errors.h"
#include "platform/winapi/services.h"

namespace platform {

// ERROR_SUCCESS and, in *services when given, how many services it was sent to; ERROR_ACCESS_DENIED
// for a caller who is no administrator.
DWORD RaisePowerEvent(DWORD eventType, DWORD* services = nullptr);
DWORD RaiseSessionChange(DWORD eventType, DWORD sessionId, DWORD* services = nullptr);

} // namespace platform
