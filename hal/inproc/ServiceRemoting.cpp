/*
 * A static initialiser pins the module by this function's own address, then registers; its result,
 * failure included, is kept, so later calls never retry.
 */
#include "hal/inproc/ServiceRemoting.h"

#include "interfaces/KRNHALRemote.h"
#include "platform/win32.h"

namespace inproc {

bool PrepareServiceRemoting() {
    static const bool prepared = [] {
        HMODULE hSelf = nullptr;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                           reinterpret_cast<LPCWSTR>(&PrepareServiceRemoting), &hSelf);
        return krn_interfaces::RegisterKRNHALRemoting();
    }();
    return prepared;
}

} // namespace inproc
