// RasterBlockFace: the IRasterBlock getters and setters by field number, the metadata text, and the copy of a
// whole descriptor.
#include "hal/rastermm/RasterBlockFace.h"

#include <string>

namespace rastermm {
namespace {

using Getter = HRESULT (IRasterBlock::*)(LONG*);

// The getters of IRasterBlock in the order of RasterField.
constexpr std::array<Getter, kRasterFieldCount> kGetters = {{
    &IRasterBlock::get_Compression,  &IRasterBlock::get_Pixels,
    &IRasterBlock::get_Interleave,   &IRasterBlock::get_Alignment,
    &IRasterBlock::get_LineOrder,    &IRasterBlock::get_PixelOrder,
    &IRasterBlock::get_PixelGender,  &IRasterBlock::get_BitOrder,
    &IRasterBlock::get_BytesPerLine, &IRasterBlock::get_Page,
    &IRasterBlock::get_Image,        &IRasterBlock::get_Side,
    &IRasterBlock::get_LineOffset,   &IRasterBlock::get_NumberOfLines,
    &IRasterBlock::get_Left,         &IRasterBlock::get_Top,
    &IRasterBlock::get_Width,        &IRasterBlock::get_Length,
    &IRasterBlock::get_XResolution,  &IRasterBlock::get_YResolution,
    &IRasterBlock::get_ErrorCode,    &IRasterBlock::get_SessionBoundary,
    &IRasterBlock::get_BitsPerPixel, &IRasterBlock::get_LinesPerSide,
    &IRasterBlock::get_SideOrder,
}};

} // namespace

HRESULT RasterBlockFace::Get(RasterField field, LONG* value) {
    if (value == nullptr) {
        return E_POINTER;
    }
    *value = 0;
    return GetField(field, value);
}

HRESULT RasterBlockFace::put_MetaData(BSTR bstrMetaData) {
    return SetMetaDataText(bstrMetaData != nullptr
                               ? std::u16string_view(bstrMetaData, SysStringLen(bstrMetaData))
                               : std::u16string_view());
}

HRESULT RasterBlockFace::get_MetaData(BSTR* pbstrMetaData) {
    if (pbstrMetaData == nullptr) {
        return E_POINTER;
    }
    *pbstrMetaData = nullptr;
    std::u16string text;
    if (const HRESULT hr = GetMetaDataText(&text); FAILED(hr)) {
        return hr;
    }
    *pbstrMetaData = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *pbstrMetaData != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT RasterBlockFace::CopyFrom(IRasterBlock* pDescriptor) {
    if (pDescriptor == nullptr) {
        return E_POINTER;
    }
    // Read whole first, so that a source that fails leaves this descriptor as it was.
    std::array<LONG, kRasterFieldCount> values{};
    for (std::size_t i = 0; i < kRasterFieldCount; ++i) {
        if (const HRESULT hr = (pDescriptor->*kGetters[i])(&values[i]); FAILED(hr)) {
            return hr;
        }
    }
    for (std::size_t i = 0; i < kRasterFieldCount; ++i) {
        if (const HRESULT hr = SetField(static_cast<RasterField>(i), values[i]); FAILED(hr)) {
            return hr;
        }
    }
    return S_OK;
}

} // namespace rastermm
