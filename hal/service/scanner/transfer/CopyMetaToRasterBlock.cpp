#include "hal/service/scanner/transfer/CopyMetaToRasterBlock.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>

#include "support/log/LogLine.h"
#include "support/log/TraceText.h"
#include "support/xmlstore/MSXML6StoreSTL.h"

namespace {

using PutProperty = HRESULT (STDMETHODCALLTYPE IRasterBlock::*)(LONG);

struct TextValue {
    const char16_t* pszText;
    LONG lValue;
};

struct TextField {
    const char16_t* pszPath;
    const char16_t* pszName;
    PutProperty put;
    std::initializer_list<TextValue> values;
    LONG lOther;
};

struct IntegerField {
    const char16_t* pszPath;
    PutProperty put;
    int iDefault;
};

const TextField kTextFields[] = {
    {u"/Result/Format/Compression",
     u"Compression",
     &IRasterBlock::put_Compression,
     {{u"None", kCompressionNone}, {u"JPG", kCompressionJpg}, {u"Group4", kCompressionGroup4}},
     kRasterValueUnknown},
    {u"/Result/Format/Pixels",
     u"Pixels",
     &IRasterBlock::put_Pixels,
     {{u"RGB", kPixelsRgb}, {u"BGR", kPixelsBgr}, {u"SingleChannel", kPixelsSingleChannel}},
     kRasterValueUnknown},
    {u"/Result/Format/Interleave",
     u"Interleave",
     &IRasterBlock::put_Interleave,
     {{u"Pixel", kInterleavePixel}, {u"Line", kInterleaveLine}},
     kInterleaveOther},
    {u"/Result/Format/LineOrder",
     u"LineOrder",
     &IRasterBlock::put_LineOrder,
     {{u"TopDown", kLineOrderTopDown}, {u"BottomUp", kLineOrderBottomUp}},
     kRasterValueUnknown},
    {u"/Result/Format/PixelOrder",
     u"PixelOrder",
     &IRasterBlock::put_PixelOrder,
     {{u"LeftRight", kPixelOrderLeftRight}, {u"RightLeft", kPixelOrderRightLeft}},
     kRasterValueUnknown},
    {u"/Result/Format/PixelGender",
     u"PixelGender",
     &IRasterBlock::put_PixelGender,
     {{u"BlackIsZero", kPixelGenderBlackIsZero}, {u"WhiteIsZero", kPixelGenderWhiteIsZero}},
     kRasterValueUnknown},
    {u"/Result/Format/BitOrder",
     u"BitOrder",
     &IRasterBlock::put_BitOrder,
     {{u"MSBFirst", kBitOrderMsbFirst}, {u"LSBFirst", kBitOrderLsbFirst}},
     kRasterValueUnknown},
    {u"/Result/Address/Side",
     u"Side",
     &IRasterBlock::put_Side,
     {{u"Front", kSideFront}, {u"Back", kSideBack}, {u"Both", kSideBoth}},
     kRasterValueUnknown},
};

const IntegerField kIntegerFields[] = {
    {u"/Result/Address/LinesPerSide", &IRasterBlock::put_LinesPerSide, 0},
    {u"/Result/Address/SideOrder", &IRasterBlock::put_SideOrder, 0},
    {u"/Result/Format/Alignment", &IRasterBlock::put_Alignment, -1},
    {u"/Result/Format/BytesPerLine", &IRasterBlock::put_BytesPerLine, -1},
    {u"/Result/Address/Page", &IRasterBlock::put_Page, -1},
    {u"/Result/Address/Image", &IRasterBlock::put_Image, -1},
    {u"/Result/ImageDimensions/Left", &IRasterBlock::put_Left, 0},
    {u"/Result/ImageDimensions/Top", &IRasterBlock::put_Top, 0},
    {u"/Result/ImageDimensions/Width", &IRasterBlock::put_Width, 0},
    {u"/Result/ImageDimensions/Length", &IRasterBlock::put_Length, 0},
    {u"/Result/Resolutions/X", &IRasterBlock::put_XResolution, 0},
    {u"/Result/Resolutions/Y", &IRasterBlock::put_YResolution, 0},
    {u"/Result/Format/BitsPerPixel", &IRasterBlock::put_BitsPerPixel, -1},
};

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
    const std::int64_t llSum = static_cast<std::int64_t>(lSoFar) + lChunk;
    return static_cast<LONG>(
        std::clamp<std::int64_t>(llSum, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
}

} // namespace

bool CopyMetaToRasterBlock(MSXML6StoreSTL& meta, IRasterBlock* pDescriptor, bool bFirstChunk, CLogClient& log,
                           HRESULT* phr) {
    *phr = S_OK;
    auto put = [&](PutProperty property, LONG lValue) {
        *phr = (pDescriptor->*property)(lValue);
        return SUCCEEDED(*phr);
    };
    for (const TextField& field : kTextFields) {
        std::u16string text;
        if (!meta.GetTextAt(field.pszPath, text)) {
            KRN_LOG_ERROR(log, u"CopyMetaToRasterBlock failed to read %s", field.pszName);
            *phr = E_FAIL;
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
    const LONG lLines = meta.GetIntAt(u"/Result/Address/NumberOfLines", -1);
    if (bFirstChunk) {
        return put(&IRasterBlock::put_LineOffset, meta.GetIntAt(u"/Result/Address/LineOffset", -1)) &&
               put(&IRasterBlock::put_NumberOfLines, lLines);
    }
    LONG lSoFar = 0;
    *phr = pDescriptor->get_NumberOfLines(&lSoFar);
    return SUCCEEDED(*phr) && put(&IRasterBlock::put_NumberOfLines, AddLines(lSoFar, lLines));
}
