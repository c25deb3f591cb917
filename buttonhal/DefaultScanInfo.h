// The default scan record that this model's hardware-interface object carries and hands out.
#pragma once

#include "interfaces/HardwareInterfaceRecords.h"

_PLSCANINFO QL8872DefaultScanInfo();
