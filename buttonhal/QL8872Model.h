// What this model sets apart from the adapter's engine: the default scan record its
// hardware-interface object carries and hands out, and its scan wrapper, the same engine with the
// model's fixed tone table.
#pragma once

#include "buttonhal/TWAINwrap.h"
#include "interfaces/HardwareInterfaceRecords.h"

_PLSCANINFO QL8872DefaultScanInfo();

class CTWAINwrapOver : public CTWAINwrap {
public:
    bool BuildToneTable(int channel, const _PLSCANINFO& info, uint8_t* pTable, size_t size) override;
};
