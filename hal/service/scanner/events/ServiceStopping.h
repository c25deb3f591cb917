// Stopping another copy's Windows service during the installation housekeeping, with its time
// limit and the fallback of ending the service's process. Every step is written to the
// co-installer log.
#pragma once

#include <string>

#include "platform/winapi/types.h"

// How long a stopping service may take before its process is ended, and the pause between two
// looks at its state (platform milliseconds).
inline constexpr DWORD kStopServiceTimeoutMs = 15000;
inline constexpr DWORD kStopServicePollMs = 1000;

// "SERVICE_STOPPED 00000001" and so on; "Undefine %08X" for a state that has no name.
std::u16string ServiceStateName(DWORD dwState);

// Whether HKEY_LOCAL_MACHINE "SYSTEM\CurrentControlSet\services\<name>" opens for reading.
bool IsServiceInstalled(const std::u16string& strServiceName);

// Ends the process with exit code -1. Always false.
bool KillTheProcess(DWORD dwProcessId);

// Sends the stop control and waits until the service leaves the pending states; after
// kStopServiceTimeoutMs its process is ended. True when the service ended up stopped.
bool StopService(const std::u16string& strServiceName);
