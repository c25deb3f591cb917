// The pattern a scanned side was drawn with, at the size, resolution and origin that the
// metadata of its last chunk gives.
#pragma once

#include <string>

#include "sim/image/TestPattern.h"
#include "testing/stack/ScanChunks.h"

namespace test_scan_chunks {

inline sim::PatternSpec SidePattern(const std::u16string& strMeta, unsigned sheet, bool back,
                                    BYTE bitsPerPixel, BYTE composition) {
    sim::PatternSpec spec;
    spec.sheet = sheet;
    spec.back = back;
    spec.pixelsPerLine = static_cast<DWORD>(MetaNumber(strMeta, u"Width"));
    spec.lines = static_cast<DWORD>(MetaNumber(strMeta, u"Length"));
    spec.bitsPerPixel = bitsPerPixel;
    spec.composition = composition;
    spec.xRes = static_cast<WORD>(MetaNumber(strMeta, u"X"));
    spec.yRes = static_cast<WORD>(MetaNumber(strMeta, u"Y"));
    spec.left = static_cast<DWORD>(MetaNumber(strMeta, u"Left"));
    spec.top = static_cast<DWORD>(MetaNumber(strMeta, u"Top"));
    return spec;
}

} // namespace test_scan_chunks
