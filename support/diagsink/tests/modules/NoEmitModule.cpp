// A library in the emitter folder that does not export Emit.
#include "platform/winapi/module_export.h"

KRN_EXPORT int NotAnEmitter() {
    return 0;
}
