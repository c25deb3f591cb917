// The tone tables: the curve that brightness, contrast and gamma correction describe, and the
// finished 256-entry table the device receives. The tables themselves come from the settings
// document (CScannerSettings_Eng::ParseGammaTables, declared with the engine settings) and are
// handed out per side and image composition (CKRNScannerSettingsBase::GetGammaTable).
#pragma once

#include "lld/settings/nvdata/DeviceRecords.h"
#include "platform/winapi/types.h"

// The curve value 0 to 255 of an input level 0 to 255.
int CalcGammaValue(int iLevel, BYTE byBrightness, BYTE byContrast, double dGamma);

// Applies the record's curve and clip levels to every entry of a 256-byte table (whose entries are
// the input levels), then mirrors and inverts the table into the order the device reads.
void BuildGammaTable(BYTE* pbyTable, const GammaParamRecord& record);
