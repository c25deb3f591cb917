// CScannerLLD: the model class of the QL8872, the only scanner object the module makes. It sets
// the model's constants and chooses the supported-settings document by the scanner's sRGB
// capability, and which firmware it takes.
#pragma once

#include "lld/core/scanner/EngineLLD.h"

class CScannerLLD : public CKRNEngineLLD {
public:
    explicit CScannerLLD(const std::u16string& strDevicePath);
    ~CScannerLLD() override;

    void SelectSupportedSettingsResource() override;

    // The firmware rules of the model (ScannerFirmware.cpp).
    LLDError CheckFirmwareImage(const BYTE* pbyImage, SIZE_T stSize) override;
    bool CanUpdateFirmware() override;
    std::u16string GetDefaultFirmwareVersion() override;
    UINT GetFirmwareResourceID() override;
};
