// The command line of scannersim: "--pid 01B3 [--instance <id>]".
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/winapi/types.h"

namespace scannersim {

struct SimulatorOptions {
    WORD productId = 0;
    // The last part of the USB instance ID, as Windows makes it for a port: "5&1A2B3C4&0&1".
    std::u16string instance = u"SIM0001";
};

// Nothing, with a one-line reason, for arguments that are missing, unknown or malformed. The
// product id is four hexadecimal digits; the instance takes letters, digits and "&_.-" only, since
// it becomes part of a device path whose parts "#" and "\" separate.
std::optional<SimulatorOptions> ParseSimulatorOptions(const std::vector<std::string>& arguments,
                                                      std::string* error);

} // namespace scannersim
