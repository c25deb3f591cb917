// The records that the settings engine keeps for a scan. The device records (window descriptors, the
// per-set source record, the imprinter and patch-code records) are the command layer's; the gamma
// parameters and tone tables are the settings engine's own.
#pragma once

#include <cstddef>

#include "lld/device/records/ImprinterRecords.h"
#include "lld/device/records/WindowRecords.h"
#include "platform/winapi/types.h"

// The tone-curve parameters of one stream kind, side and settings set.
struct GammaParamRecord {
    BYTE byBrightness;
    BYTE byContrast;
    BYTE byLowClip;
    BYTE byHighClip;
    double dGamma;
};
static_assert(sizeof(GammaParamRecord) == 16);

// Indices of the three gamma parameter records of a side and set.
constexpr int GAMMA_RECORD_MONO = 0;
constexpr int GAMMA_RECORD_GRAY = 1;
constexpr int GAMMA_RECORD_COLOR = 2;

constexpr std::size_t kGammaSlotBytes = 512;

// Five tone-table slots: red, green and blue of the colour stream, the gray stream, the mono stream.
struct GammaTableBlock {
    BYTE abyRed[kGammaSlotBytes];
    BYTE abyGreen[kGammaSlotBytes];
    BYTE abyBlue[kGammaSlotBytes];
    BYTE abyGray[kGammaSlotBytes];
    BYTE abyMono[kGammaSlotBytes];
};
static_assert(sizeof(GammaTableBlock) == 5 * kGammaSlotBytes);
