// An order on GUIDs, for the maps that are keyed by interface or class.
#pragma once

#include <cstring>

#include "platform/ole32/com_types.h"

namespace platform {

struct GuidLess {
    bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }
};

} // namespace platform
