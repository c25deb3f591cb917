// The engine class's default for the model's choice of the supported-settings document.
#include "lld/core/scanner/EngineLLD.h"

void CKRNEngineLLD::SelectSupportedSettingsResource() {}
