// Which bytes of a CDB carry a field in the engine's command set. Every other byte of the twelve
// that the command block holds is reserved and zero: a host that sets one has built its CDB wrong.
#pragma once

#include <cstddef>
#include <optional>

#include "sim/device/Bytes.h"

namespace sim {

// The first reserved byte of the 12-byte CDB that is not zero. Opcodes outside the command set
// have no layout here; the device refuses them as such.
std::optional<std::size_t> FirstSetReservedByte(const BYTE* cdb);

} // namespace sim
