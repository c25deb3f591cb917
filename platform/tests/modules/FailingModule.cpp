// A module whose entry point refuses to attach.
#include "ModuleEvents.h"
#include "platform/modules.h"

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
