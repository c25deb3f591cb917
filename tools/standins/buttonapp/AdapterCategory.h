// Finding the hardware modules the way the button application does: every class registered under
// HKEY_CLASSES_ROOT\CLSID whose "Implemented Categories" names the hardware-module category.
#pragma once

#include <vector>

#include "platform/ole32/com_types.h"

namespace buttonapp {

// In registry order; at most 4096 classes are looked at.
std::vector<CLSID> ClassesOfCategory(const GUID& category);

} // namespace buttonapp
