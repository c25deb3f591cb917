// The lock count of the raster memory manager's module, shared by its classes and built with them, apart from
// the module's own file.
#include "hal/rastermm/RasterMemoryModule.h"

platform::ServerLocks& rastermm::ModuleLocks() {
    static platform::ServerLocks locks;
    return locks;
}
