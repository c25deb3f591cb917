// The seam between in-process activation and local servers. The part of the platform that starts
// local servers (LocalServer32, AppID\LocalService) and carries calls to them installs an activator
// here; CoGetClassObject and CoCreateInstance hand it every request that reaches
// CLSCTX_LOCAL_SERVER. Without one a local server class is not registered (REGDB_E_CLASSNOTREG).
#pragma once

#include "platform/com/com_types.h"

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

} // namespace platform
