// Baseline JPEG for the windows that ask for it (compression type 81h): libjpeg-turbo with the
// quality and chroma subsampling the window gives.
#pragma once

#include "sim/image/MadeImage.h"

namespace sim {

struct JpegParameters {
    DWORD width = 0;
    DWORD lines = 0;
    int components = 3; // 3: RGB, 1: grey
    int quality = 75;   // 1 to 100
    // Horizontal and vertical chroma factors of colour (1, 1: none; 2, 1; 2, 2).
    int hSampling = 2;
    int vSampling = 2;
};

// The window's quality (byte 33, 0: none given, then 75) and subsampling (byte 46 bits 4-5).
JpegParameters JpegParametersFor(BYTE compressionArg, BYTE byte46, int components);

// Compresses width x lines pixels of the given components a pixel, lines top down. An empty
// image, or one libjpeg refuses, gives no bytes (size 0).
MadeImage EncodeJpeg(const BYTE* pixels, const JpegParameters& parameters);

} // namespace sim
