// The settings sent through the HAL, and what the driver made of them. The HAL answers 12 both for
// settings the driver took with a value replaced by an allowed one and for a document it refused
// whole, and hands back no Result of the driver's beside it; the driver's current settings tell
// the two apart: after a refusal they are those from before, whatever the document held.
#pragma once

#include <string>

#include "tools/krnscan/HalScanner.h"

namespace krnscan {

// Answers as the driver does in the program's own process: 0; 0x800C, with a description naming
// the values it adjusted, the scanner configured with them; a refusal with its reason.
DriverAnswer ConfigureThroughHal(HalScanner& scanner, const std::u16string& settings);

} // namespace krnscan
