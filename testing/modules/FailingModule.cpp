// A module whose entry point refuses to attach.
#include "platform/kernel32/loader/modules.h"
#include "testing/modules/ModuleEvents.h"

extern "C" __attribute__((visibility("default"))) BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        AppendModuleEvent(u"FAILMOD_EVENTS", u"attach;");
        return FALSE;
    }
    if (reason == DLL_PROCESS_DETACH) {
        AppendModuleEvent(u"FAILMOD_EVENTS", u"detach;");
    }
    return TRUE;
}
