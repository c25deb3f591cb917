// A module registered as a server that exports no DllGetClassObject.
#include "platform/winapi/module_export.h"

KRN_EXPORT int NoEntryValue() {
    return 3;
}
