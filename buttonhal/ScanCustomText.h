// The custom text that a scan record's Value points to: "key=number" settings found anywhere in
// the text (the first occurrence counts), each read as "%d" reads it right after the "=".
#pragma once

#include <cstdint>
#include <optional>

#include "interfaces/Twain.h"

struct ScanCustomText {
    bool bPresent = false; // a non-empty text
    int32_t nAutoColorDetect = 0;
    std::optional<int32_t> nBDR;
    std::optional<int32_t> nColorDropout;
    int32_t nDespeckle = 0;
    int32_t nAutoCrop = 0;
    int32_t nAutoDeskew = 0;
    int32_t nBlankPageRemoval = 0;
    int32_t nEdgeCleanup = 0;
    int32_t nRotateImage = 0;
    int32_t nFlipBackSide = -1;
};

// A null text gives the defaults. The text is read up to its terminator, or at most 64 KiB.
ScanCustomText ParseScanCustomText(const char* pszText);

// The number after the key, as "%d" reads it; none when the key is absent or no number follows.
std::optional<int32_t> CustomTextNumber(const char* pszText, const char* pszKey);

// The drop-out filter: from the record's ColorDropOut colour, unless the text names one.
TW_UINT16 DropOutFilter(int32_t colorDropOut, const std::optional<int32_t>& textDropout);
