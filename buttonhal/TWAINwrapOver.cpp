/*
 * Swaps the computed tone table for the fixed curve, whatever the scan settings.
 */
#include "buttonhal/TWAINwrapOver.h"

#include "buttonhal/ToneTables.h"

bool CTWAINwrapOver::BuildToneTable(int channel, const _PLSCANINFO& info, uint8_t* pTable, size_t size) {
    (void)channel;
    (void)info;
    return CopyFixedToneTable(pTable, size);
}
