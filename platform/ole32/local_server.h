// Local servers: class objects published to other processes, and the activation that finds or
// starts the server of a class.
//
// A server registers its class objects with CoRegisterClassObject (CLSCTX_LOCAL_SERVER,
// REGCLS_MULTIPLEUSE). The first registration makes the process's endpoint and makes the calling
// thread the server's main thread: every request of every client (object creation, calls,
// releases) runs there while it dispatches messages (GetMessageW/PeekMessageW and
// DispatchMessageW, MsgWaitForMultipleObjects), one at a time; a thread that never dispatches
// serves nobody. The platform server keeps the registration while the process's connection to it
// lives, so a server that died is never found.
//
// CoGetClassObject and CoCreateInstance with CLSCTX_LOCAL_SERVER (activation.h) reach the running
// server of the class, or start it and wait for its registration: through the service starter
// (local_server_hook.h) when HKCR\CLSID\{clsid} names an AppID whose key holds LocalService,
// otherwise by running the command of LocalServer32 with " -Embedding" appended. Across the
// processes of a prefix only one client starts a class's server at a time; the others wait for
// the same server. A server that has not registered the class within kLocalServerStartTimeoutMs
// of platform time, or whose process ended first, gives CO_E_SERVER_EXEC_FAILURE.
//
// Calls on objects of a server that has gone answer HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE);
// calls on an object the server no longer holds answer RPC_E_DISCONNECTED.
#pragma once

#include "platform/ole32/com_errors.h"
#include "platform/ole32/remote/call_context.h"
#include "platform/ole32/unknown.h"

constexpr DWORD REGCLS_SINGLEUSE = 0;
constexpr DWORD REGCLS_MULTIPLEUSE = 1;
constexpr DWORD REGCLS_MULTI_SEPARATE = 2;

constexpr HRESULT CO_E_OBJNOTREG = static_cast<HRESULT>(0x800401FB);
constexpr HRESULT CO_E_SERVER_STOPPING = static_cast<HRESULT>(0x80080008);

// dwClsContext must hold CLSCTX_LOCAL_SERVER and flags be REGCLS_MULTIPLEUSE or
// REGCLS_MULTI_SEPARATE (both mean many clients, one class object); E_INVALIDARG otherwise, and
// for a null object or cookie pointer. CO_E_NOTINITIALIZED on a thread that cannot use COM. The
// platform server's refusal comes as HRESULT_FROM_WIN32 of its error.
HRESULT CoRegisterClassObject(REFCLSID rclsid, LPUNKNOWN pUnk, DWORD dwClsContext, DWORD flags,
                              LPDWORD lpdwRegister);
// Withdraws the class: no new client finds it; objects already handed out keep working.
// CO_E_OBJNOTREG for a cookie that names no registration of this process.
HRESULT CoRevokeClassObject(DWORD dwRegister);

namespace platform {

constexpr DWORD kLocalServerStartTimeoutMs = 30000;

// The platform's own local-server activation, what CoGetClassObject uses when no other
// activator is installed (local_server_hook.h).
HRESULT GetLocalServerClassObject(REFCLSID rclsid, REFIID riid, void** ppv);

// Ends this process's serving, as a service does once its classes are revoked: the endpoint takes
// no new connection, every client connection is closed, and the threads that listened and read
// have ended when this returns (within seconds). The objects the clients held are released on
// the main thread: now, when that is the calling thread, else when it next dispatches messages;
// requests not yet run are dropped. Revoke the classes first: a class still registered leads its
// clients to an endpoint that no longer answers. The next CoRegisterClassObject makes a new
// endpoint, with its calling thread as the main thread. Nothing happens when no endpoint runs.
void StopLocalServer();

} // namespace platform
