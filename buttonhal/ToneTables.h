// Tone tables for the VRS gamma mode: the table computed from intensity and contrast, the fixed
// table of this model, and the re-tuning that the button application's "TuneGammaForVRS" switch
// turns on. A table is 256 entries of 8 bits, or 65536 little-endian 16-bit words for a size of
// 65536 bytes or more.
#pragma once

#include <cstddef>
#include <cstdint>

// The table from Intensity and Contrast (each held to 10..90): an offset for the brightness and a
// slope for the contrast around the middle level. False, with the table untouched, for a size
// below 256.
bool ComputeToneTable(int32_t intensity, int32_t contrast, uint8_t* table, size_t size);

// This model's fixed 8-bit curve; false, with the table untouched, for a size below 256.
bool CopyFixedToneTable(uint8_t* table, size_t size);

// Re-tunes the 256 entries of an 8-bit table in place when HKLM
// "SOFTWARE\Morvaleen\Pushlink 4.0\Global\TuneGammaForVRS" "Enabled" is the REG_DWORD 1.
void TuneToneTableForVRS(int32_t intensity, int32_t contrast, uint8_t* table);

// One entry through the re-tuning curve; brightness and contrast are bytes with 128 neutral.
uint8_t TuneToneValue(uint8_t value, uint8_t brightness, uint8_t contrast, double gamma);

// The byte that TuneToneTableForVRS makes of a 0..100 intensity or contrast (50 gives 128). The
// top of the scale gives the top byte: 100 would make 256, which held to 8 bits wrapped to 0 and
// turned the brightest setting into the darkest.
uint8_t ToneByteFromPercent(int32_t percent);
