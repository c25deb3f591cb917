// The text of a pass-through command: "0x%08X 0x%08X 0x%08X " (direction, command length, data
// length), then each command byte as "0x%02X ".
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/winapi/types.h"

struct PassThroughCommand {
    DWORD dwDirection = 0;
    DWORD dwDataLength = 0;
    std::vector<BYTE> cdb;
};

// Nothing for a text that does not parse, a command length outside 1 to the transport's 12 bytes,
// or a text shorter than its bytes need.
std::optional<PassThroughCommand> ParsePassThroughCommand(std::u16string_view text);
