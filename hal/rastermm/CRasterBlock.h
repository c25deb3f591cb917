// RasterBlock: a descriptor of its own, not tied to a buffer; the HAL fills one from a chunk's
// metadata and copies it into the raster blocks' current block.
#pragma once

#include <array>
#include <string>

#include "hal/rastermm/RasterBlockFace.h"
#include "platform/ole32/com_object.h"

namespace rastermm {

class CRasterBlock : public RasterBlockFace, public platform::ComObjectRoot {
protected:
    void* FindInterface(REFIID riid) override;

    HRESULT GetField(RasterField field, LONG* value) override;
    HRESULT SetField(RasterField field, LONG value) override;
    HRESULT GetMetaDataText(std::u16string* text) override;
    HRESULT SetMetaDataText(std::u16string_view text) override;

private:
    std::array<LONG, kRasterFieldCount> m_fields{};
    std::u16string m_metaData;
};

} // namespace rastermm
