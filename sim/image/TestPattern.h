// The picture on a generated sheet, and the one rule its bytes follow, so that whoever receives a
// scan (a test, the scan program, the benchmark) can recompute every byte.
//
// What a person sees: a black frame along the edges of the scanned image, a band of sixteen grey
// bars, a band of eight colour bars and the sheet's number and side ("3 F", "3 B") in large
// glyphs. Sizes are in hundredths of an inch at the image's resolution, so the picture looks the
// same at every resolution; the bars and the label sit on the page, so the window's upper-left
// offsets shift them as a scanner's window would, while the frame follows the image's own edges
// (an image cut short shows without its bottom edge).
//
// A blank side (the back of a simplex sheet) is white all over. Otherwise the rule, with
// u = max(1, xRes / 100), v = max(1, yRes / 100), x and y the pixel and line in the
// image, px = x + left and py = y + top the point on the page:
//   - frame: x < 2u, x >= pixelsPerLine - 2u, y < 2v or y >= lines - 2v: black;
//   - grey bars: 30v <= py < 80v and px >= 30u: grey level (k mod 16) * 17, k = (px - 30u) / 50u;
//   - colour bars: 90v <= py < 140v and px >= 30u: colour k mod 8 of white, yellow, cyan, green,
//     magenta, red, blue, black (each channel 0 or 255), k as above;
//   - label: py >= 160v and px >= 30u, in cells of 20u by 20v: cell column c = (px - 30u) / 20u,
//     row r = (py - 160v) / 20v; character c / 6 of the label, column c mod 6, row r of its 5 x 7
//     glyph (column 5 and rows from 7 on are blank): black where the glyph has a dot;
//   - everywhere else white.
// Then per bits per pixel (any value other than 1 and 8 is taken as 24, as the device's bytes per
// line are):
//   - 24: three bytes a pixel, red, green, blue;
//   - 8: the grey level (77 r + 150 g + 29 b + 128) / 256, 0 black (BlackIsZero);
//   - 1: one bit a pixel, most significant bit first, 1 black and 0 white (WhiteIsZero), lines
//     padded with 0 bits to a whole byte. A composition of 1 (halftone) dithers the grey level
//     with the 4 x 4 ordered matrix at (px mod 4, py mod 4): black where level < 16 m + 8; any
//     other composition thresholds: black where level < 128.
#pragma once

#include <string>

#include "sim/device/Bytes.h"

namespace sim {

struct PatternSpec {
    unsigned sheet = 1; // the number drawn
    bool back = false;  // the side drawn: "F" or "B"
    DWORD pixelsPerLine = 0;
    DWORD lines = 0;
    BYTE bitsPerPixel = 24; // 1, 8 or 24
    BYTE composition = 5;   // the window's byImgComposition: 0, 1 line art, 2 grey, 5 colour
    WORD xRes = 200;
    WORD yRes = 200;
    // Pixels left of and lines above the image on the page (the window's upper-left corner).
    DWORD left = 0;
    DWORD top = 0;
    // Nothing printed on the side: white all over.
    bool blank = false;
};

// "3 F" or "3 B".
std::string PatternLabel(const PatternSpec& spec);
DWORD PatternBytesPerLine(const PatternSpec& spec);
ULONGLONG PatternBytes(const PatternSpec& spec);
// Writes the PatternBytes(spec) bytes of the image to out.
void RenderPattern(const PatternSpec& spec, BYTE* out);
Bytes PatternImage(const PatternSpec& spec);

} // namespace sim
