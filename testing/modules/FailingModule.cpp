// A module whose entry point refuses to attach.
#include "platform/kernel32/loader/modules.h"
#include "platform/winapi/module_export.h"
#include "testing/modules/ModuleEvents.h"

// Notes attach and detach in FAILMOD_EVENTS and answers FALSE to the attach, so the variable shows
// what the loader called despite the refusal.
KRN_EXPORT BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        AppendModuleEvent(u"FAILMOD_EVENTS", u"attach;");
        return FALSE;
    }
    if (reason == DLL_PROCESS_DETACH) {
        AppendModuleEvent(u"FAILMOD_EVENTS", u"detach;");
    }
    return TRUE;
}
