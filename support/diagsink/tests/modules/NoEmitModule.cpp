// A library in the emitter folder that does not export Emit.
#define NOEMIT_EXPORT extern "C" __attribute__((visibility("default")))

NOEMIT_EXPORT int NotAnEmitter() {
    return 0;
}
