// A sheet of paper for the simulated feeder: per side the image of each window (main and second),
// the blank flag, the patch code and control-sheet word the device read from it; per sheet a
// double feed and a folded corner.
#pragma once

#include "sim/Bytes.h"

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

struct Sheet {
    SheetSide front;
    SheetSide back;
    bool doubleFeed = false;
    bool foldedCorner = false;
};

// A sheet whose sides carry the given main-window images.
Sheet MakeSheet(Bytes front, Bytes back = {});

} // namespace sim
