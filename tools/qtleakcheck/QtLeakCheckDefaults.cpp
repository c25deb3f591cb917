// What the leak checker of a sanitizer build is told in a program that runs Qt on its offscreen
// platform. The platform plug-in leaves its screens behind when an application object goes (and
// at exit), and fontconfig, under Qt's font database, keeps caches it never frees; neither is
// ours, and the programs that link this (the two panel hosts, the panel's locale tests) make,
// delete and make again application objects as hosts may. Our own leaks are still reported. Full
// stacks let the plug-in be recognised in every allocation it made.
#include "platform/winapi/module_export.h"

KRN_EXPORT const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

KRN_EXPORT const char* __lsan_default_suppressions() {
    return "leak:libqoffscreen.so\nleak:libfontconfig.so\n";
}
