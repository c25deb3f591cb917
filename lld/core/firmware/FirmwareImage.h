// The firmware images the module may carry: resources of type "BINARY" (132 for the board of the
// first hardware revision, 133 for the newer board). They are an optional input of the build, so
// a module without them offers no default firmware.
#pragma once

#include <optional>

#include "platform/winapi/types.h"

constexpr UINT IDR_FIRMWARE_IMAGE_NEWER_BOARD = 133;

struct FirmwareImage {
    const BYTE* pbyData = nullptr;
    SIZE_T stSize = 0;
};

// The image of that resource id in this module; nothing when the module does not carry it or it
// cannot be loaded.
std::optional<FirmwareImage> FindFirmwareImage(UINT uResourceId);
