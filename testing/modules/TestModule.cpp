// A module with an entry point, a version record and a few exports.
#include "platform/kernel32/loader/modules.h"
#include "platform/winapi/module_export.h"
#include "testing/modules/ModuleEvents.h"

namespace {
// Notes attach and detach in TESTMOD_EVENTS and keeps the instance handed over at attach, which a
// test can compare with the module looked up from a code address.
HINSTANCE g_instance = nullptr;
}

KRN_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_instance = instance;
        AppendModuleEvent(u"TESTMOD_EVENTS", u"attach;");
    } else if (reason == DLL_PROCESS_DETACH) {
        AppendModuleEvent(u"TESTMOD_EVENTS", u"detach;");
    }
    return TRUE;
}

KRN_EXPORT int TestModValue() {
    return 42;
}

// Null until the attach call has run.
KRN_EXPORT HINSTANCE TestModInstance() {
    return g_instance;
}

KRN_EXPORT HMODULE TestModOwnModule() {
    // Any address inside this module would do.
    return platform::ModuleFromAddress(reinterpret_cast<const void*>(&TestModValue));
}
