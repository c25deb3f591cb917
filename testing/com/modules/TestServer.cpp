// An in-process server with the exports the system's servers have: its class object, its unload
// check and its self-registration through the registrar.
#include <string>

#include "platform/atl/module_registration.h"
#include "platform/kernel32/environment.h"
#include "platform/kernel32/loader/modules.h"
#include "platform/ole32/class_factory.h"
#include "platform/winapi/module_export.h"
#include "testing/com/modules/TestCounter.h"

namespace {

platform::ServerLocks g_locks;
HINSTANCE g_instance = nullptr;

constexpr char16_t kScript[] = uR"(HKCR
{
    NoRemove CLSID
    {
        ForceRemove '%CLSID%' = s 'TestCounter Class'
        {
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Both'
            }
        }
        ForceRemove '%UNSERVED%' = s 'Unserved Class'
        {
            InprocServer32 = s '%MODULE%'
        }
    }
}
)";

// Appends to the Windows variable COMTESTSRV_EVENTS, which a test reads after the module is gone.
void NoteEvent(const char16_t* event) {
    WCHAR buffer[512] = {};
    const DWORD length = GetEnvironmentVariableW(u"COMTESTSRV_EVENTS", buffer, 512);
    std::u16string events = length < 512 ? std::u16string(buffer, length) : std::u16string();
    events += event;
    SetEnvironmentVariableW(u"COMTESTSRV_EVENTS", events.c_str());
}

HRESULT RunScript(bool doRegister) {
    return platform::RunModuleScript(g_instance, kScript,
                                     {{u"CLSID", CLSID_TestCounter}, {u"UNSERVED", CLSID_TestUnserved}},
                                     doRegister, false);
}

} // namespace

KRN_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_instance = instance;
        NoteEvent(u"attach;");
    } else if (reason == DLL_PROCESS_DETACH) {
        NoteEvent(u"detach;");
    }
    return TRUE;
}

KRN_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    return platform::GetModuleClassObject(rclsid, CLSID_TestCounter,
                                          &platform::ComObject<CTestCounter>::Create, &g_locks, riid, ppv);
}

KRN_EXPORT HRESULT DllCanUnloadNow() {
    return g_locks.Count() == 0 ? S_OK : S_FALSE;
}

KRN_EXPORT HRESULT DllRegisterServer() {
    return RunScript(true);
}

KRN_EXPORT HRESULT DllUnregisterServer() {
    return RunScript(false);
}

// How many objects, class objects and server locks the module counts now.
KRN_EXPORT LONG TestServerLocks() {
    return g_locks.Count();
}
