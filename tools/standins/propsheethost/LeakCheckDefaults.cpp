// What the leak checker of a sanitizer build is told in this host. Qt's offscreen platform plug-in
// leaves its screens behind when an application object goes, and the host makes one, deletes it
// and makes another in one process, as a property-sheet host may; the panel's own leaks are still
// reported. Full stacks let the plug-in be recognised in every allocation it made.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libqoffscreen.so\nleak:libfontconfig.so\n";
}
