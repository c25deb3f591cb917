// CScannerLLD: the model class of the QL8872, the only scanner object the module makes. It sets
// the model's constants and chooses the supported-settings document by the scanner's sRGB
// capability.
#pragma once

#include "lld/core/EngineLLD.h"

class CScannerLLD : public CKRNEngineLLD {
public:
    explicit CScannerLLD(const std::u16string& strDevicePath);
    ~CScannerLLD() override;

    void SelectSupportedSettingsResource() override;
};
