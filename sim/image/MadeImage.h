// An image the device made itself (a generated side, its JPEG form): bytes in memory of its own,
// served to the host in place, without a copy per read.
#pragma once

#include <cstdlib>
#include <memory>

#include "sim/device/Bytes.h"

namespace sim {

struct FreeBytes {
    void operator()(BYTE* bytes) const { std::free(bytes); }
};
// malloc'ed bytes, as libjpeg hands its output over.
using MallocBytes = std::unique_ptr<BYTE, FreeBytes>;

struct MadeImage {
    MallocBytes bytes;
    std::size_t size = 0;
    DWORD pixelsPerLine = 0;
    DWORD lines = 0;

    const BYTE* Data() const { return bytes.get(); }
};

} // namespace sim
