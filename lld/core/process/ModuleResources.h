// What the driver module keeps once per process besides the device values of the settings
// model: the ids of the XML and firmware resources that the scanner objects choose, and the
// board-version record of the last open that talked to the device. Below every part of the
// driver core that reads it, and above none.
#pragma once

#include <array>

#include "platform/winapi/types.h"

constexpr UINT IDR_XML_METADATA_TEMPLATE = 120;
constexpr UINT IDR_FIRMWARE_IMAGE = 132;

using BoardVersionRecord = std::array<BYTE, 16>;

namespace module_resources {

// 110 at load; every new scanner object sets it again, and a scanner with sRGB chooses 111.
UINT GetSupportedSettingsId();
void SetSupportedSettingsId(UINT uId);
UINT GetMetadataId();
void SetMetadataId(UINT uId);
UINT GetFirmwareId();
void SetFirmwareId(UINT uId);

BoardVersionRecord GetBoardVersion();
void SetBoardVersion(const BoardVersionRecord& record);

} // namespace module_resources
