// The two built-in supported-settings documents, described once: resource 110 for every scanner
// of the model, resource 111 (a superset) for scanners with the sRGB capability.
#pragma once

#include "interfaces/SupportedSettingsResources.h"
#include "lld/settings/documents/SettingsElement.h"

namespace settings_documents {

constexpr int kStandardDocument = krn_interfaces::kStandardSettingsResource;
constexpr int kSrgbDocument = krn_interfaces::kSrgbSettingsResource;

// The document element `Scanner` of resource 110 or 111.
SettingsElement SupportedSettings(int resourceId);

} // namespace settings_documents
