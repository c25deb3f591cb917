// What the command layer keeps once per process: the copy of the device's SupportInfo and whether
// the device has a power-off timer. Commands run on their callers' threads, so both are guarded.
#pragma once

#include "lld/device/records/QueryRecords.h"

namespace engine_process_state {

enum class PowerOffSupport { NotProbed, Supported, NotSupported };

SupportInfo GetSupportInfo();
void SetSupportInfo(const SupportInfo& supportInfo);

PowerOffSupport GetPowerOffSupport();
void SetPowerOffSupport(PowerOffSupport support);

// Back to the state at load.
void Reset();

} // namespace engine_process_state
