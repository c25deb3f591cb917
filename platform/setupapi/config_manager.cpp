// CM_Get_DevNode_Status.
#include "platform/setupapi/config_manager.h"

#include <optional>

#include "platform/core/entry_guard.h"
#include "platform/devices/device_store.h"
#include "platform/winapi/errors.h"

CONFIGRET CM_Get_DevNode_Status(PULONG pulStatus, PULONG pulProblemNumber, DEVINST dnDevInst, ULONG ulFlags) {
    return platform::GuardAnswer(CR_OUT_OF_MEMORY, CR_FAILURE, [&]() -> CONFIGRET {
        if (pulStatus == nullptr || pulProblemNumber == nullptr) {
            return CR_INVALID_POINTER;
        }
        if (ulFlags != 0) {
            return CR_INVALID_FLAG;
        }
        if (dnDevInst == 0) {
            return CR_INVALID_DEVNODE;
        }
        // Asked of the database now, not of a set: a node is there only while its device is plugged in.
        std::optional<platform::StoredDevice> device;
        if (platform::LoadDevice(dnDevInst, device) != ERROR_SUCCESS) {
            return CR_FAILURE;
        }
        if (!device || !device->present) {
            return CR_NO_SUCH_DEVNODE;
        }
        *pulStatus = device->record.status;
        *pulProblemNumber = device->record.problem;
        return CR_SUCCESS;
    });
}
