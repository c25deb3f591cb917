// The LLDError codes that the settings model answers with.
#pragma once

#include "lld/device/LLDError.h"

namespace SettingsError {

constexpr LLDError OK = 0;
// A malformed supported-settings document, or a store that failed.
constexpr LLDError DriverFailure = 0x8002;
// A malformed client document.
constexpr LLDError InvalidXml = 0x8004;
// A malformed gamma table or colour matrix.
constexpr LLDError InvalidXmlValue = 0x8006;
// Accepted, with at least one value replaced or marked by the engine.
constexpr LLDError ValueAdjusted = 0x800C;

} // namespace SettingsError
