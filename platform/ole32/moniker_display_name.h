// The reading of a session moniker's display name composed with a class moniker's.
#pragma once

#include <optional>
#include <string_view>

#include "platform/ole32/com_types.h"

namespace platform {

// The class that "Session:Console!clsid:<class>" or "Session:0!clsid:<class>" names; nothing for
// any other text (another session, another moniker, a malformed class, trailing text).
std::optional<CLSID> ParseConsoleSessionClassName(std::u16string_view displayName);

} // namespace platform
