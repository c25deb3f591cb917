// The imprinter record: what the device's imprinter command prints on each sheet. The settings
// model builds it; the command layer sends its first seven bytes and the text.
#pragma once

#include <cstddef>

#include "platform/winapi/types.h"

constexpr std::size_t IMPRINTER_TEXT_LENGTH = 72;
constexpr std::size_t IMPRINTER_HEADER_LENGTH = 7;

#pragma pack(push, 1)

struct ImprinterRecord {
    BYTE byStartPosition;
    BYTE byOrientation; // 0, 1, 2 or 3
    BYTE byCounterDigit;
    BYTE byFontAtr;                     // IMPRINTER_FONT_*
    BYTE byReserved_0x04[3];            // the stored record keeps the text length in byte 4; sent as zero
    BYTE byText[IMPRINTER_TEXT_LENGTH]; // 8-bit characters and escapes, zero-filled after the text
};
static_assert(sizeof(ImprinterRecord) == 79);
static_assert(offsetof(ImprinterRecord, byText) == IMPRINTER_HEADER_LENGTH);

#pragma pack(pop)

constexpr BYTE IMPRINTER_FONT_DEFAULT = 0x10;  // byFontAtr: font type 0
constexpr BYTE IMPRINTER_FONT_NO_RESET = 0x02; // byFontAtr: the counter is not reset

// The CDB's imprinter selector.
constexpr BYTE IMPRINTER_FRONT_PRE_SCAN = 0x01; // the settings item "TopBefore"
constexpr BYTE IMPRINTER_BACK_POST_SCAN = 0x00; // the settings item "BottomAfter"
