// This model's scan wrapper: the same engine with the model's fixed tone table.
#pragma once

#include "buttonhal/TWAINwrap.h"

class CTWAINwrapOver : public CTWAINwrap {
public:
    bool BuildToneTable(int channel, const _PLSCANINFO& info, uint8_t* pTable, size_t size) override;
};
