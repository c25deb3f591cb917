// The configuration manager's view of a device node: CM_Get_DevNode_Status over the prefix's
// device database (devices.h). A DEVINST names one device of the database for as long as the
// prefix lives, in every process; it answers CR_NO_SUCH_DEVNODE while the device is not plugged in.
#pragma once

#include "platform/winapi/device_nodes.h"

// ulFlags must be 0.
CONFIGRET CM_Get_DevNode_Status(PULONG pulStatus, PULONG pulProblemNumber, DEVINST dnDevInst, ULONG ulFlags);
