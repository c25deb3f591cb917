// A module without entry point and without version record.
#include "platform/winapi/module_export.h"

KRN_EXPORT int PlainValue() {
    return 7;
}
