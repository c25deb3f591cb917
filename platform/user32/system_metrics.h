// GetSystemMetrics for the metrics the system asks: the sizes of a dialog frame and of the
// screen, those of a plain 96-dpi desktop.
#pragma once

#include "platform/winapi/types.h"

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;

// 0 for a metric not known here, as Windows answers an unknown index.
int GetSystemMetrics(int nIndex);
