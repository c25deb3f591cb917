// A module with an entry point, a version record and a few exports.
#include "platform/kernel32/loader/modules.h"
#include "testing/modules/ModuleEvents.h"

namespace {
HINSTANCE g_instance = nullptr;
}

extern "C" __attribute__((visibility("default"))) BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_instance = instance;
        AppendModuleEvent(u"TESTMOD_EVENTS", u"attach;");
    } else if (reason == DLL_PROCESS_DETACH) {
        AppendModuleEvent(u"TESTMOD_EVENTS", u"detach;");
    }
    return TRUE;
}

extern "C" __attribute__((visibility("default"))) int TestModValue() {
    return 42;
}

extern "C" __attribute__((visibility("default"))) HINSTANCE TestModInstance() {
    return g_instance;
}

extern "C" __attribute__((visibility("default"))) HMODULE TestModOwnModule() {
    return platform::ModuleFromAddress(reinterpret_cast<const void*>(&TestModValue));
}
