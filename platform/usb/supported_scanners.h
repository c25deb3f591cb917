// The scanners this stack drives on the USB bus, by vendor and product id: one table for the
// simulated scanner, the bus watch that plugs real ones into the prefix, and the udev rule that
// grants access to them.
#pragma once

#include <algorithm>
#include <iterator>

#include "platform/winapi/types.h"

namespace platform {

constexpr WORD kScannerVendorId = 0xF2C4;
constexpr WORD kScannerProducts[] = {0x01A9, 0x01C2, 0x01C7, 0x01B3, 0x01CE};

constexpr bool IsSupportedScanner(WORD vendorId, WORD productId) {
    return vendorId == kScannerVendorId && std::find(std::begin(kScannerProducts), std::end(kScannerProducts),
                                                     productId) != std::end(kScannerProducts);
}

} // namespace platform
