#include "hal/rastermm/RasterMemoryModule.h"

platform::ServerLocks& rastermm::ModuleLocks() {
    static platform::ServerLocks locks;
    return locks;
}
