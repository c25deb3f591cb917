// The descriptor of a raster block: its 32-bit properties by number, and the face that serves
// them through IRasterBlock over a storage of the implementer's (an object's own fields, or the
// block's entry in a shared buffer).
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "interfaces/RasterMemoryManager.h"

namespace rastermm {

enum class RasterField : std::size_t {
    Compression,
    Pixels,
    Interleave,
    Alignment,
    LineOrder,
    PixelOrder,
    PixelGender,
    BitOrder,
    BytesPerLine,
    Page,
    Image,
    Side,
    LineOffset,
    NumberOfLines,
    Left,
    Top,
    Width,
    Length,
    XResolution,
    YResolution,
    ErrorCode,
    SessionBoundary,
    BitsPerPixel,
    LinesPerSide,
    SideOrder,
};

inline constexpr std::size_t kRasterFieldCount = 25;

class RasterBlockFace : public IRasterBlock {
public:
    HRESULT STDMETHODCALLTYPE get_Compression(LONG* plValue) override {
        return Get(RasterField::Compression, plValue);
    }
    HRESULT STDMETHODCALLTYPE put_Compression(LONG lValue) override {
        return SetField(RasterField::Compression, lValue);
    }
    HRESULT STDMETHODCALLTYPE get_Pixels(LONG* plValue) override { return Get(RasterField::Pixels, plValue); }
    HRESULT STDMETHODCALLTYPE put_Pixels(LONG lValue) override {
        return SetField(RasterField::Pixels, lValue);
    }
    HRESULT STDMETHODCALLTYPE get_Interleave(LONG* plValue) override {
        return Get(RasterField::Interleave, plValue);
    }
    HRESULT STDMETHODCALLTYPE put_Interleave(LONG lValue) override {
        return SetField(RasterField::Interleave, lValue);
    }
    HRESULT STDMETHODCALLTYPE get_Alignment(LONG* plValue) override {
        return Get(RasterField::Alignment, plValue);
    }
    HRESULT STDMETHODCALLTYPE put_Alignment(LONG lValue) override {
        return SetField(RasterField::Alignment, lValue);
    }
    HRESULT STDMETHODCALLTYPE get_LineOrder(LONG* plValue) override {
        return Get(RasterField::LineOrder, plValue);
    }
    HRESULT STDMETHODCALLTYPE put_LineOrder(LONG lValue) override {
        return SetField(RasterField::LineOrder, lValue);
    }
    HRESULT STDMETHODCALLTYPE get_PixelOrder(LONG* plValue) override {
        return Get(RasterField::PixelOrder, plValue);
    }
    HRESULT STDMETHODCALLTYPE put_PixelOrder(LONG lValue) override {
        return SetField(RasterField::PixelOrder, lValue);
    }
    HRESULT STDMETHODCALLTYPE get_PixelGender(LONG* plValue) override {
        return Get(RasterField::PixelGender, plValue);
    }
    HRESULT STDMETHODCALLTYPE put_PixelGender(LONG lValue) override {
        return SetField(RasterField::PixelGender, lValue);
    }
    HRESULT STDMETHODCALLTYPE get_BitOrder(LONG* plValue) override {
        return Get(RasterField::BitOrder, plValue);
    }
    HRESULT STDMETHODCALLTYPE put_BitOrder(LONG lValue) override {
        return SetField(RasterField::BitOrder, lValue);
    }
    HRESULT STDMETHODCALLTYPE get_BytesPerLine(LONG* plValue) override {
        return Get(RasterField::BytesPerLine, plValue);
    }
    HRESULT STDMETHODCALLTYPE put_BytesPerLine(LONG lValue) override {
        return SetField(RasterField::BytesPerLine, lValue);
    }
    HRESULT STDMETHODCALLTYPE get_Page(LONG* plValue) override { return Get(RasterField::Page, plValue); }
    HRESULT STDMETHODCALLTYPE put_Page(LONG lValue) override { return SetField(RasterField::Page, lValue); }
    HRESULT STDMETHODCALLTYPE get_Image(LONG* plValue) override { return Get(RasterField::Image, plValue); }
    HRESULT STDMETHODCALLTYPE put_Image(LONG lValue) override { return SetField(RasterField::Image, lValue); }
    HRESULT STDMETHODCALLTYPE get_Side(LONG* plValue) override { return Get(RasterField::Side, plValue); }
    HRESULT STDMETHODCALLTYPE put_Side(LONG lValue) override { return SetField(RasterField::Side, lValue); }
    HRESULT STDMETHODCALLTYPE get_LineOffset(LONG* plValue) override {
        return Get(RasterField::LineOffset, plValue);
    }
    HRESULT STDMETHODCALLTYPE put_LineOffset(LONG lValue) override {
        return SetField(RasterField::LineOffset, lValue);
    }
    HRESULT STDMETHODCALLTYPE get_NumberOfLines(LONG* plValue) override {
        return Get(RasterField::NumberOfLines, plValue);
    }
    HRESULT STDMETHODCALLTYPE put_NumberOfLines(LONG lValue) override {
        return SetField(RasterField::NumberOfLines, lValue);
    }
    HRESULT STDMETHODCALLTYPE get_Left(LONG* plValue) override { return Get(RasterField::Left, plValue); }
    HRESULT STDMETHODCALLTYPE put_Left(LONG lValue) override { return SetField(RasterField::Left, lValue); }
    HRESULT STDMETHODCALLTYPE get_Top(LONG* plValue) override { return Get(RasterField::Top, plValue); }
    HRESULT STDMETHODCALLTYPE put_Top(LONG lValue) override { return SetField(RasterField::Top, lValue); }
    HRESULT STDMETHODCALLTYPE get_Width(LONG* plValue) override { return Get(RasterField::Width, plValue); }
    HRESULT STDMETHODCALLTYPE put_Width(LONG lValue) override { return SetField(RasterField::Width, lValue); }
    HRESULT STDMETHODCALLTYPE get_Length(LONG* plValue) override { return Get(RasterField::Length, plValue); }
    HRESULT STDMETHODCALLTYPE put_Length(LONG lValue) override {
        return SetField(RasterField::Length, lValue);
    }
    HRESULT STDMETHODCALLTYPE get_XResolution(LONG* plValue) override {
        return Get(RasterField::XResolution, plValue);
    }
    HRESULT STDMETHODCALLTYPE put_XResolution(LONG lValue) override {
        return SetField(RasterField::XResolution, lValue);
    }
    HRESULT STDMETHODCALLTYPE get_YResolution(LONG* plValue) override {
        return Get(RasterField::YResolution, plValue);
    }
    HRESULT STDMETHODCALLTYPE put_YResolution(LONG lValue) override {
        return SetField(RasterField::YResolution, lValue);
    }
    HRESULT STDMETHODCALLTYPE get_ErrorCode(LONG* plValue) override {
        return Get(RasterField::ErrorCode, plValue);
    }
    HRESULT STDMETHODCALLTYPE put_ErrorCode(LONG lValue) override {
        return SetField(RasterField::ErrorCode, lValue);
    }
    HRESULT STDMETHODCALLTYPE get_SessionBoundary(LONG* plValue) override {
        return Get(RasterField::SessionBoundary, plValue);
    }
    HRESULT STDMETHODCALLTYPE put_SessionBoundary(LONG lValue) override {
        return SetField(RasterField::SessionBoundary, lValue);
    }
    HRESULT STDMETHODCALLTYPE get_BitsPerPixel(LONG* plValue) override {
        return Get(RasterField::BitsPerPixel, plValue);
    }
    HRESULT STDMETHODCALLTYPE put_BitsPerPixel(LONG lValue) override {
        return SetField(RasterField::BitsPerPixel, lValue);
    }
    HRESULT STDMETHODCALLTYPE get_LinesPerSide(LONG* plValue) override {
        return Get(RasterField::LinesPerSide, plValue);
    }
    HRESULT STDMETHODCALLTYPE put_LinesPerSide(LONG lValue) override {
        return SetField(RasterField::LinesPerSide, lValue);
    }
    HRESULT STDMETHODCALLTYPE get_SideOrder(LONG* plValue) override {
        return Get(RasterField::SideOrder, plValue);
    }
    HRESULT STDMETHODCALLTYPE put_SideOrder(LONG lValue) override {
        return SetField(RasterField::SideOrder, lValue);
    }
    HRESULT STDMETHODCALLTYPE put_MetaData(BSTR bstrMetaData) override;
    HRESULT STDMETHODCALLTYPE get_MetaData(BSTR* pbstrMetaData) override;
    HRESULT STDMETHODCALLTYPE CopyFrom(IRasterBlock* pDescriptor) override;

protected:
    virtual ~RasterBlockFace() = default;

    // The storage: one property's value, and the metadata text.
    virtual HRESULT GetField(RasterField field, LONG* value) = 0;
    virtual HRESULT SetField(RasterField field, LONG value) = 0;
    virtual HRESULT GetMetaDataText(std::u16string* text) = 0;
    virtual HRESULT SetMetaDataText(std::u16string_view text) = 0;

private:
    HRESULT Get(RasterField field, LONG* value);
};

} // namespace rastermm
