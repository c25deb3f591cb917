// The driver's supported settings of a simulated scanner, read once through the driver itself in
// the test's process: the document a settings file starts from. Defined beside the tests, whose
// target names the built simulator and driver (KRN_BUILT_SCANNERSIM, KRN_BUILT_SCANLLD).
#pragma once

#include <string>

namespace krnscan {

const std::u16string& DriverSupportedSettings();

} // namespace krnscan
