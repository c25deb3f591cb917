// The USB ids of the scanner model the stack is built for: the vendor id every compatible product
// carries and the model's own product id. The driver's product table takes its model row from
// here (lld/device/access/ProductTable.h); the button adapter names its one model by them.
#pragma once

#include "platform/winapi/types.h"

namespace krn_interfaces {

inline constexpr WORD kModelVendorId = 0xF2C4;
inline constexpr WORD kModelProductId = 0x01B3;

} // namespace krn_interfaces
