// The descriptor's properties by metadata path, with the values of their texts and the defaults of their
// numbers, and the copy itself: a block's first chunk sets its line offset and lines, each chunk after it
// adds its lines.
#include "hal/service/scanner/transfer/CopyMetaToRasterBlock.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>

#include "interfaces/ChunkMetadataPaths.h"
#include "support/log/LogLine.h"
#include "support/log/TraceText.h"
#include "support/xmlstore/MSXML6StoreSTL.h"

namespace {

namespace paths = metadata_paths;

using PutProperty = HRESULT (STDMETHODCALLTYPE IRasterBlock::*)(LONG);

// One text the metadata may hold and the number the descriptor takes for it.
struct TextValue {
    const char16_t* pszText;
    LONG lValue;
};

// A text property that each chunk must name. The path finds it, the name is for the log, and put
// is the setter that receives the number. The value lists do not own their elements; these live as
// long as the static table that holds them.
struct TextField {
    const char16_t* pszPath;
    const char16_t* pszName;
    PutProperty put;
    std::initializer_list<TextValue> values;
    // Given to the descriptor when the text is there but matches none of the values.
    LONG lOther;
};

// A number property that a chunk may leave out; iDefault is then set in its place, so a missing
// one is no failure.
struct IntegerField {
    const char16_t* pszPath;
    PutProperty put;
    int iDefault;
};

// The order matters on failure: properties are set from the top, and those above the failing one
// keep their new values. Interleave has its own number for unlisted texts, while the other rows
// fall back to kRasterValueUnknown.
const TextField kTextFields[] = {
    {paths::kCompression,
     paths::ElementName(paths::kCompression),
     &IRasterBlock::put_Compression,
     {{u"None", kCompressionNone}, {u"JPG", kCompressionJpg}, {u"Group4", kCompressionGroup4}},
     kRasterValueUnknown},
    {paths::kPixels,
     paths::ElementName(paths::kPixels),
     &IRasterBlock::put_Pixels,
     {{u"RGB", kPixelsRgb}, {u"BGR", kPixelsBgr}, {u"SingleChannel", kPixelsSingleChannel}},
     kRasterValueUnknown},
    {paths::kInterleave,
     paths::ElementName(paths::kInterleave),
     &IRasterBlock::put_Interleave,
     {{u"Pixel", kInterleavePixel}, {u"Line", kInterleaveLine}},
     kInterleaveOther},
    {paths::kLineOrder,
     paths::ElementName(paths::kLineOrder),
     &IRasterBlock::put_LineOrder,
     {{u"TopDown", kLineOrderTopDown}, {u"BottomUp", kLineOrderBottomUp}},
     kRasterValueUnknown},
    {paths::kPixelOrder,
     paths::ElementName(paths::kPixelOrder),
     &IRasterBlock::put_PixelOrder,
     {{u"LeftRight", kPixelOrderLeftRight}, {u"RightLeft", kPixelOrderRightLeft}},
     kRasterValueUnknown},
    {paths::kPixelGender,
     paths::ElementName(paths::kPixelGender),
     &IRasterBlock::put_PixelGender,
     {{u"BlackIsZero", kPixelGenderBlackIsZero}, {u"WhiteIsZero", kPixelGenderWhiteIsZero}},
     kRasterValueUnknown},
    {paths::kBitOrder,
     paths::ElementName(paths::kBitOrder),
     &IRasterBlock::put_BitOrder,
     {{u"MSBFirst", kBitOrderMsbFirst}, {u"LSBFirst", kBitOrderLsbFirst}},
     kRasterValueUnknown},
    {paths::kSide,
     paths::ElementName(paths::kSide),
     &IRasterBlock::put_Side,
     {{u"Front", kSideFront}, {u"Back", kSideBack}, {u"Both", kSideBoth}},
     kRasterValueUnknown},
};

// LineOffset and NumberOfLines are left out because their handling depends on whether the chunk is
// the block's first. A default is written to the descriptor too, so a reused descriptor does not
// keep the previous chunk's number.
const IntegerField kIntegerFields[] = {
    {paths::kLinesPerSide, &IRasterBlock::put_LinesPerSide, 0},
    {paths::kSideOrder, &IRasterBlock::put_SideOrder, 0},
    {paths::kAlignment, &IRasterBlock::put_Alignment, -1},
    {paths::kBytesPerLine, &IRasterBlock::put_BytesPerLine, -1},
    {paths::kPage, &IRasterBlock::put_Page, -1},
    {paths::kImage, &IRasterBlock::put_Image, -1},
    {paths::kLeft, &IRasterBlock::put_Left, 0},
    {paths::kTop, &IRasterBlock::put_Top, 0},
    {paths::kWidth, &IRasterBlock::put_Width, 0},
    {paths::kLength, &IRasterBlock::put_Length, 0},
    {paths::kXResolution, &IRasterBlock::put_XResolution, 0},
    {paths::kYResolution, &IRasterBlock::put_YResolution, 0},
    {paths::kBitsPerPixel, &IRasterBlock::put_BitsPerPixel, -1},
};

// The comparison is exact, case included: "RGB" gives kPixelsRgb, but "rgb" gives
// kRasterValueUnknown and the copy goes on.
LONG ValueOf(const TextField& field, const std::u16string& text) {
    for (const TextValue& value : field.values) {
        if (text == value.pszText) {
            return value.lValue;
        }
    }
    return field.lOther;
}

// The lines of the block so far and the chunk's, kept within 32 bits.
LONG AddLines(LONG lSoFar, LONG lChunk) {
    // Added in 64 bits, since the sum may leave the 32-bit range: 2147483647 and 1 make
    // 2147483648, which is cut back to 2147483647.
    const std::int64_t llSum = static_cast<std::int64_t>(lSoFar) + lChunk;
    return static_cast<LONG>(
        std::clamp<std::int64_t>(llSum, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
}

} // namespace

bool CopyMetaToRasterBlock(MSXML6StoreSTL& meta, IRasterBlock* pDescriptor, bool bFirstChunk, CLogClient& log,
                           HRESULT* phr) {
    *phr = S_OK;
    // Leaves each setter's answer in *phr and tells whether it succeeded, so that the first
    // refusal ends the copy with its code still there for the caller.
    auto put = [&](PutProperty property, LONG lValue) {
        *phr = (pDescriptor->*property)(lValue);
        return SUCCEEDED(*phr);
    };
    for (const TextField& field : kTextFields) {
        std::u16string text;
        if (!meta.GetTextAt(field.pszPath, text)) {
            KRN_LOG_ERROR(log, u"CopyMetaToRasterBlock failed to read %s", field.pszName);
            *phr = E_FAIL;
            // No setter has run for this field, so the failure code is set by hand above.
            return false;
        }
        if (!put(field.put, ValueOf(field, text))) {
            return false;
        }
    }
    for (const IntegerField& field : kIntegerFields) {
        if (!put(field.put, meta.GetIntAt(field.pszPath, field.iDefault))) {
            return false;
        }
    }
    const LONG lLines = meta.GetIntAt(paths::kNumberOfLines, -1);
    // The descriptor is reused from block to block, so the first chunk replaces both values;
    // adding here would carry over the previous block's lines.
    if (bFirstChunk) {
        return put(&IRasterBlock::put_LineOffset, meta.GetIntAt(paths::kLineOffset, -1)) &&
               put(&IRasterBlock::put_NumberOfLines, lLines);
    }
    // With 16 lines so far and a chunk of 8, the block now has 24, still counted from the first
    // chunk's LineOffset. If the count cannot be read, nothing is added.
    LONG lSoFar = 0;
    *phr = pDescriptor->get_NumberOfLines(&lSoFar);
    return SUCCEEDED(*phr) && put(&IRasterBlock::put_NumberOfLines, AddLines(lSoFar, lLines));
}
