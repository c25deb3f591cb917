// A sheet of paper for the simulated feeder: per side the image of each window (main and second),
// the blank flag, the patch code and control-sheet word the device read from it; per sheet a
// double feed and a folded corner.
//
// A generated sheet carries no images: when it is fed, each side gets the test pattern
// (TestPattern.h) made to fit the window the host set for it, its sheet number and side drawn on
// it. Its page has a length of its own, which may end before the window does; a simplex sheet
// has nothing on its back: scanned, its back is white all over (PatternSpec::blank), and with
// blank-page discarding the device reports it as a side without image.
#pragma once

#include "sim/device/Bytes.h"

namespace sim {

struct WindowImage {
    Bytes data;
    // 0: taken from the window the host set (its frame width and the data's size).
    DWORD pixelsPerLine = 0;
    DWORD lines = 0;
};

struct SheetSide {
    WindowImage main;
    WindowImage second;
    // With blank-page discarding on, the page status marks the side as having no image.
    bool blank = false;
    // With automatic colour detection, the second window's image is the one to deliver.
    bool deliverSecond = false;
    DWORD patchCode = 0;
    WORD controlSheet = 0;
};

// What stops the scan while a sheet's front is being read, once half its data has been taken.
enum class MidPageStop { None, Jam, CoverOpen };

struct Sheet {
    SheetSide front;
    SheetSide back;
    // Seen by the device only when the host asked for their detection (window bytes 56 and 42).
    bool doubleFeed = false;
    bool foldedCorner = false;
    MidPageStop midPageStop = MidPageStop::None;
    // Generated sheets only (number 1 and up; 0: the sides carry the images above).
    unsigned number = 0;
    bool duplex = true;
    DWORD pageLength = 0; // 1/1200 inch; 0: as long as the window

    bool Generated() const { return number != 0; }
};

// A sheet whose sides carry the given main-window images.
Sheet MakeSheet(Bytes front, Bytes back = {});
// A generated sheet; a simplex one has a blank back.
Sheet MakeGeneratedSheet(unsigned number, bool duplex, DWORD pageLength = 0);

} // namespace sim
