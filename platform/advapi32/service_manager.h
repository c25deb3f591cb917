// The service control manager, manager side: opening the manager and services, installing and
// deleting services, starting, controlling and querying them. Installing writes the service's key
// into the database (service_database.h) through the registry API and tells the platform server,
// which notes the installing account as the one the service runs as; starting, controlling and
// querying are the server's (platform/server/service_manager_service.h). Handles are closed with
// CloseServiceHandle.
//
// Waits: StartServiceW returns once the service's process has handed its service main to its
// dispatcher; ControlService once the service's handler has answered. Both wait at most
// kServiceRequestTimeoutMs on the platform clock (ERROR_SERVICE_REQUEST_TIMEOUT), and a service
// process that ends before its dispatcher connects fails the start with ERROR_PROCESS_ABORTED.
//
// Accounts: a service runs as the account that installed it (LocalSystem for root); its
// ObjectName says so. An explicit account must be that one ("LocalSystem" for root, the user's
// name, with or without ".\", otherwise); passwords are not read. Only an administrator or the
// service's account may stop, pause, continue or delete it; anybody may start and query it.
#pragma once

#include "platform/winapi/services.h"

namespace platform {

inline constexpr DWORD kServiceRequestTimeoutMs = 30000;

} // namespace platform

// lpMachineName null or empty (the local machine), lpDatabaseName null or "ServicesActive".
SC_HANDLE OpenSCManagerW(LPCWSTR lpMachineName, LPCWSTR lpDatabaseName, DWORD dwDesiredAccess);

// Own-process or shared-process services only; lpdwTagId must be null. lpDependencies is a list
// of names each ended by a zero, the list by a further zero; it is stored, not enforced.
SC_HANDLE CreateServiceW(SC_HANDLE hSCManager, LPCWSTR lpServiceName, LPCWSTR lpDisplayName,
                         DWORD dwDesiredAccess, DWORD dwServiceType, DWORD dwStartType, DWORD dwErrorControl,
                         LPCWSTR lpBinaryPathName, LPCWSTR lpLoadOrderGroup, LPDWORD lpdwTagId,
                         LPCWSTR lpDependencies, LPCWSTR lpServiceStartName, LPCWSTR lpPassword);

SC_HANDLE OpenServiceW(SC_HANDLE hSCManager, LPCWSTR lpServiceName, DWORD dwDesiredAccess);

BOOL StartServiceW(SC_HANDLE hService, DWORD dwNumServiceArgs, LPCWSTR* lpServiceArgVectors);

// Controls 1 to 10 and 128 to 255; the device, power and session controls come from the system
// only (ERROR_INVALID_PARAMETER). A failing handler's answer is the call's error.
BOOL ControlService(SC_HANDLE hService, DWORD dwControl, LPSERVICE_STATUS lpServiceStatus);

BOOL QueryServiceStatus(SC_HANDLE hService, LPSERVICE_STATUS lpServiceStatus);
BOOL QueryServiceStatusEx(SC_HANDLE hService, SC_STATUS_TYPE InfoLevel, LPBYTE lpBuffer, DWORD cbBufSize,
                          LPDWORD pcbBytesNeeded);
BOOL QueryServiceConfigW(SC_HANDLE hService, LPQUERY_SERVICE_CONFIGW lpServiceConfig, DWORD cbBufSize,
                         LPDWORD pcbBytesNeeded);

// Removes the service's key at once; a running service goes on until it stops.
BOOL DeleteService(SC_HANDLE hService);

BOOL CloseServiceHandle(SC_HANDLE hSCObject);
