// CRasterBlock: its interfaces, and its fields and metadata text kept in the object.
#include "hal/rastermm/CRasterBlock.h"

namespace rastermm {

void* CRasterBlock::FindInterface(REFIID riid) {
    return IsEqualIID(riid, IID_IRasterBlock) ? static_cast<IRasterBlock*>(this) : nullptr;
}

HRESULT CRasterBlock::GetField(RasterField field, LONG* value) {
    *value = m_fields[static_cast<std::size_t>(field)];
    return S_OK;
}

HRESULT CRasterBlock::SetField(RasterField field, LONG value) {
    m_fields[static_cast<std::size_t>(field)] = value;
    return S_OK;
}

HRESULT CRasterBlock::GetMetaDataText(std::u16string* text) {
    *text = m_metaData;
    return S_OK;
}

HRESULT CRasterBlock::SetMetaDataText(std::u16string_view text) {
    m_metaData.assign(text);
    return S_OK;
}

} // namespace rastermm
