// A module whose resources come from krn_resources() in this folder's CMakeLists.txt.
#include "platform/winapi/module_export.h"

KRN_EXPORT int ResourceModuleValue() {
    return 11;
}
