// Activation: class objects and instances found through the registry.
//
// In-process (CLSCTX_INPROC_SERVER): the platform's built-in classes first, then
// HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32, whose default value names the module (a
// Windows-style path or a bare name, found as LoadLibraryW finds it). The module is loaded once,
// entered through its DllGetClassObject export and kept until CoFreeUnusedLibraries finds its
// DllCanUnloadNow answering S_OK.
//
// Local servers (CLSCTX_LOCAL_SERVER) are the installed local-server activator's
// (local_server_hook.h), else the platform's own (local_server.h). A context that holds both asks
// in-process first and the local server only when the class has no in-process registration.
#pragma once

#include "platform/ole32/com_errors.h"
#include "platform/ole32/com_types.h"
#include "platform/ole32/unknown.h"

// *ppv is null on failure. CO_E_NOTINITIALIZED on a thread that cannot use COM; E_INVALIDARG for a
// context that names no server kind; REGDB_E_CLASSNOTREG for a class registered for none of the
// contexts asked for; the loader's error as an HRESULT (HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND),
// ...) for a module that does not load; CO_E_ERRORINDLL for one without DllGetClassObject; else
// what DllGetClassObject answers (CLASS_E_CLASSNOTAVAILABLE for a class the module does not
// serve). pServerInfo is not used.
HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, COSERVERINFO* pServerInfo, REFIID riid,
                         LPVOID* ppv);

// The class object's CreateInstance: CoGetClassObject's errors, then the factory's
// (CLASS_E_NOAGGREGATION, E_NOINTERFACE, ...). E_POINTER for a null ppv.
HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv);

// Asks each loaded in-process server's DllCanUnloadNow and unloads those that answer S_OK. A
// module without DllCanUnloadNow stays loaded.
void CoFreeUnusedLibraries();

namespace platform {

// The class object of a built-in class, as a module's DllGetClassObject answers.
using BuiltinClassObjectGetter = HRESULT (*)(REFCLSID rclsid, REFIID riid, LPVOID* ppv);

// Makes a class of libplatform's own creatable in-process without a registry entry (the global
// interface table). Safe to call from static initialisers of libplatform's files.
void RegisterBuiltinClass(REFCLSID rclsid, BuiltinClassObjectGetter getter);

} // namespace platform
