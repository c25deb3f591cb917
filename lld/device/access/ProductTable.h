// The products the driver serves, by USB product id, and what sets each apart: a row per product.
// Every product difference of the driver is asked of this table by what it means, never by
// comparing product ids.
#pragma once

#include <array>

#include "interfaces/ModelUsbIds.h"
#include "platform/winapi/types.h"

namespace engine_commands {

// The vendor id that every compatible product carries.
constexpr DWORD kCompatibleVendorId = krn_interfaces::kModelVendorId;

// The product this driver is the model driver of: the one its scanners are enumerated by and its
// settings name.
constexpr DWORD kModelProductId = krn_interfaces::kModelProductId;

// The model groups whose record lengths and power-off timer differ (the version, all-counters,
// warning-threshold and sleep-time records; the firmware revision that has the power-off timer).
enum class ModelGroup { None, A, B };

// Where GetKeyEvent takes the panel's key record from.
enum class KeyRecordForm {
    // Only the key level (vendor read 32h) is reported; press, release and long press are made up
    // from it and the time the key is held.
    KeyLevel,
    // A 2-byte key-event read holding the header and one key-data byte.
    HeaderAndOneKey,
    // The 12-byte key-event record, read once while the scanner status allows events and drained
    // under any other status.
    FullRecordByStatus,
};

// How a key-data byte's button code becomes the button number of the button events.
enum class ButtonCoding {
    // The button code is the button number; the panel shows no function number.
    CodeIsButton,
    // The model's panel: the codes map to Simplex/Duplex (by the panel state's bit 7), Stop, Reset
    // and Function, and each decoded event sets the panel's function number.
    ModelPanel,
};

// The window descriptor's values that colour correction "CRT" sets for the product.
struct CrtCorrection {
    bool bApplies;
    BYTE byContrast;
    BYTE bySubsamplingBits; // added to descriptor byte 46
};

struct ProductTraits {
    DWORD dwProductId;
    ModelGroup group;
    KeyRecordForm keyRecord;
    ButtonCoding buttons;
    // The duplex indicator and the function-number indicator are read and set by vendor commands;
    // without them GetDuplexLED reports off and SetIndicator fails, neither sending anything.
    bool bPanelIndicator;
    // The stream conversion's descriptor defaults: threshold 0, brightness 80h and contrast 7Fh in
    // place of threshold 80h, brightness 0 and contrast 0.
    bool bNeutralToneDefaults;
    CrtCorrection crt;
    // The buffer wait reads the scanner status when the buffer query fails with a lost connection
    // or a paper jam, and takes the outcome from the status word.
    bool bBufferWaitReadsStatus;
};

constexpr CrtCorrection kNoCrtCorrection = {false, 0, 0};

constexpr std::array<ProductTraits, 5> kProducts = {{
    {.dwProductId = 0x01A9,
     .group = ModelGroup::None,
     .keyRecord = KeyRecordForm::HeaderAndOneKey,
     .buttons = ButtonCoding::CodeIsButton,
     .bPanelIndicator = false,
     .bNeutralToneDefaults = true,
     .crt = kNoCrtCorrection,
     .bBufferWaitReadsStatus = false},
    {.dwProductId = 0x01C2,
     .group = ModelGroup::B,
     .keyRecord = KeyRecordForm::KeyLevel,
     .buttons = ButtonCoding::CodeIsButton,
     .bPanelIndicator = false,
     .bNeutralToneDefaults = true,
     .crt = {true, 0x98, 0x30},
     .bBufferWaitReadsStatus = false},
    {.dwProductId = 0x01C7,
     .group = ModelGroup::B,
     .keyRecord = KeyRecordForm::HeaderAndOneKey,
     .buttons = ButtonCoding::CodeIsButton,
     .bPanelIndicator = false,
     .bNeutralToneDefaults = true,
     .crt = {true, 0xC4, 0x70},
     .bBufferWaitReadsStatus = false},
    {.dwProductId = kModelProductId,
     .group = ModelGroup::A,
     .keyRecord = KeyRecordForm::FullRecordByStatus,
     .buttons = ButtonCoding::ModelPanel,
     .bPanelIndicator = true,
     .bNeutralToneDefaults = false,
     .crt = {true, 0x7F, 0x30},
     .bBufferWaitReadsStatus = true},
    {.dwProductId = 0x01CE,
     .group = ModelGroup::A,
     .keyRecord = KeyRecordForm::FullRecordByStatus,
     .buttons = ButtonCoding::ModelPanel,
     .bPanelIndicator = true,
     .bNeutralToneDefaults = false,
     .crt = {true, 0x7F, 0x30},
     .bBufferWaitReadsStatus = true},
}};

// What the driver does for a product id outside the table (none is bound, or a settings object
// names another): the model's own panel handling, no group, no "CRT" values.
constexpr ProductTraits kOtherProduct = {.dwProductId = 0,
                                         .group = ModelGroup::None,
                                         .keyRecord = KeyRecordForm::FullRecordByStatus,
                                         .buttons = ButtonCoding::ModelPanel,
                                         .bPanelIndicator = true,
                                         .bNeutralToneDefaults = false,
                                         .crt = kNoCrtCorrection,
                                         .bBufferWaitReadsStatus = false};

constexpr const ProductTraits& TraitsOf(DWORD dwProductId) {
    for (const ProductTraits& product : kProducts) {
        if (product.dwProductId == dwProductId) {
            return product;
        }
    }
    return kOtherProduct;
}

constexpr bool IsCompatibleProduct(DWORD dwVendorId, DWORD dwProductId) {
    return dwVendorId == kCompatibleVendorId && &TraitsOf(dwProductId) != &kOtherProduct;
}

} // namespace engine_commands
