// The seams between activation and local servers. CoGetClassObject and CoCreateInstance hand
// every request that reaches CLSCTX_LOCAL_SERVER to the installed activator, and without one to
// the platform's own local-server activation (local_server.h). That activation starts a server
// whose AppID names a LocalService through the installed service starter.
#pragma once

#include "platform/ole32/com_types.h"

namespace platform {

// Answers like CoGetClassObject for a local server: the class object (a proxy to it) for riid in
// *ppv, or a failure (REGDB_E_CLASSNOTREG, CO_E_SERVER_EXEC_FAILURE,
// HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE), ...) with *ppv null. Called on the requesting
// thread, which may use COM; it may be called from several threads at once.
using LocalServerActivator = HRESULT (*)(REFCLSID rclsid, REFIID riid, void** ppv);

// Installs the activator (null removes it) and returns the one installed before.
LocalServerActivator SetLocalServerActivator(LocalServerActivator activator);

// The installed activator, or null.
LocalServerActivator GetLocalServerActivator();

// Starts the Windows service of that name (the service manager's part); ERROR_SUCCESS also when it
// runs already, else the Win32 error. Called on the activating thread, which then waits for the
// service to register its class.
using LocalServiceStarter = DWORD (*)(const char16_t* serviceName);

// Installs the starter (null removes it) and returns the one installed before. Without one the
// platform's service manager starts the service (platform/advapi32/service_manager.h).
LocalServiceStarter SetLocalServiceStarter(LocalServiceStarter starter);
LocalServiceStarter GetLocalServiceStarter();

} // namespace platform
