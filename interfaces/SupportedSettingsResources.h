// The driver module's resources of its built-in supported-settings documents (type "XML"): the
// document of every scanner of the model and the superset for scanners with the sRGB capability.
// The driver loads them; programs that carry the same documents read them by these ids.
#pragma once

#include "platform/winapi/types.h"

namespace krn_interfaces {

inline constexpr WORD kStandardSettingsResource = 110;
inline constexpr WORD kSrgbSettingsResource = 111;

} // namespace krn_interfaces
