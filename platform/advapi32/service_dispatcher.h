// The service control manager, process side: the dispatcher that a service's process runs on its
// main thread, the control-handler registration and the status reports. The dispatcher connects
// to the platform server, which answers with the service to run (only a process the manager
// started may connect); it runs the service main on a thread of its own and then calls the
// service's handler for every control, device event, power event and session change, one at a
// time, on the dispatcher's thread. It returns once the service has reported SERVICE_STOPPED.
//
// The HAL service looks RegisterServiceCtrlHandlerExW up in "ADVAPI32.DLL" by name: the built-in
// module exports it (builtin_exports.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/winapi/services.h"

// One service per process: the table's first entry whose name the manager started, or its only
// entry. ERROR_FAILED_SERVICE_CONTROLLER_CONNECT in a process the manager did not start (a
// program run by hand), ERROR_SERVICE_ALREADY_RUNNING when the process dispatches already.
BOOL StartServiceCtrlDispatcherW(const SERVICE_TABLE_ENTRYW* lpServiceStartTable);

// The running service of that name (or the process's only one); ERROR_SERVICE_DOES_NOT_EXIST
// otherwise. A later registration replaces the handler.
SERVICE_STATUS_HANDLE RegisterServiceCtrlHandlerExW(LPCWSTR lpServiceName,
                                                    LPHANDLER_FUNCTION_EX lpHandlerProc, LPVOID lpContext);

// ERROR_INVALID_HANDLE for a handle that names no running service, ERROR_INVALID_DATA for a state
// outside SERVICE_STOPPED to SERVICE_PAUSED.
BOOL SetServiceStatus(SERVICE_STATUS_HANDLE hServiceStatus, LPSERVICE_STATUS lpServiceStatus);

namespace platform {

// Whether the handle names a service that this process runs.
bool IsServiceStatusHandle(SERVICE_STATUS_HANDLE handle);

// Queues a control raised inside this process (a device event) for the service's handler, on
// the dispatcher's thread, with a copy of the event data.
void QueueServiceControl(SERVICE_STATUS_HANDLE handle, DWORD control, DWORD eventType,
                         std::vector<std::uint8_t> eventData);

} // namespace platform
