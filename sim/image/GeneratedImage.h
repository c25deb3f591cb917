// The image a generated sheet's side shows in a window the host set: the test pattern
// (TestPattern.h) of the window's geometry, its JPEG form when the window asks for JPEG.
//
// Geometry: the window's pixels a line (a 1-bit line in whole bytes: ReceivedWindow::
// ImagePixelsPerLine), bits per pixel, composition, resolutions and upper-left offsets (in pixels:
// offset x resolution / 1200); its lines are the window's, cut where the page ends: with a page
// length, at most pageLength x yRes / 1200 less the lines above the window, none when the window
// starts below the page. Lines are at most 65528 pixels and a side at most 512 MiB: what lies
// beyond is cut.
#pragma once

#include "sim/device/HostRecords.h"
#include "sim/image/MadeImage.h"
#include "sim/image/TestPattern.h"

namespace sim {

// blank: the side has nothing printed on it (PatternSpec::blank).
PatternSpec GeneratedSpec(const ReceivedWindow& window, unsigned sheet, bool back, bool blank,
                          DWORD pageLength);
MadeImage MakeGeneratedImage(const ReceivedWindow& window, unsigned sheet, bool back, bool blank,
                             DWORD pageLength);

} // namespace sim
