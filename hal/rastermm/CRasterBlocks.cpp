// CRasterBlocks: blocks allocated or attached by buffer name, the current block chosen and its descriptor
// served, and the buffer released.
#include "hal/rastermm/CRasterBlocks.h"

#include <cstring>

#include "hal/rastermm/CVBuffer.h"
#include "hal/rastermm/RasterMemoryModule.h"
#include "interfaces/SharedMemoryRange.h"
#include "platform/oleaut32/variant.h"

namespace rastermm {
namespace {

// The base name of the buffers AllocateBlocks makes.
constexpr char16_t kBlocksBufferName[] = u"RasterBlocks";

HRESULT SetBytes(const BYTE* bytes, ULONG count, std::vector<BYTE>* kept) {
    if (bytes == nullptr && count != 0) {
        return E_POINTER;
    }
    kept->assign(bytes, bytes + count);
    return S_OK;
}

HRESULT GetBytes(const std::vector<BYTE>& kept, SAFEARRAY** array) {
    if (array == nullptr) {
        return E_POINTER;
    }
    *array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(kept.size()));
    if (*array == nullptr) {
        return E_OUTOFMEMORY;
    }
    if (!kept.empty()) {
        std::memcpy((*array)->pvData, kept.data(), kept.size());
    }
    return S_OK;
}

} // namespace

CRasterBlocks::~CRasterBlocks() {
    ReleaseBuffer();
}

void* CRasterBlocks::FindInterface(REFIID riid) {
    if (IsEqualIID(riid, IID_IRasterBlocks)) {
        return static_cast<IRasterBlocks*>(this);
    }
    if (IsEqualIID(riid, IID_IRasterBlock)) {
        return static_cast<IRasterBlock*>(this);
    }
    return nullptr;
}

void CRasterBlocks::ReleaseBuffer() {
    m_blocks.reset();
    m_current = 0;
    m_metaData.clear();
    if (m_buffer != nullptr) {
        m_buffer->Release();
        m_buffer = nullptr;
    }
}

HRESULT CRasterBlocks::LayOver(IVBuffer* buffer) {
    ULONGLONG size = 0;
    BYTE* data = nullptr;
    if (const HRESULT hr = buffer->get_Size(&size); FAILED(hr)) {
        return hr;
    }
    if (const HRESULT hr = buffer->MapView(0, size, &data); FAILED(hr)) {
        return hr;
    }
    if (data == nullptr) {
        return E_OUTOFMEMORY;
    }
    RasterGeometry geometry;
    if (!ReadRasterLayout(data, size, &geometry)) {
        buffer->UnmapView(data);
        return kUnsoundBuffer;
    }
    ReleaseBuffer();
    buffer->AddRef();
    m_buffer = buffer;
    m_blocks.emplace(data, std::move(geometry));
    return S_OK;
}

HRESULT CRasterBlocks::AllocateBlocks(ULONGLONG ullBlockSize, ULONGLONG ullBlockCount) {
    std::uint64_t bytes = 0;
    if (!RasterLayoutBytes(ullBlockSize, ullBlockCount, &bytes)) {
        return E_INVALIDARG;
    }
    IVBuffer* buffer = nullptr;
    HRESULT hr = platform::ComObject<CVBuffer>::CreateInstance(&ModuleLocks(), nullptr, IID_IVBuffer,
                                                               reinterpret_cast<void**>(&buffer));
    if (FAILED(hr)) {
        return hr;
    }
    BSTR name = SysAllocString(kBlocksBufferName);
    hr = name != nullptr ? buffer->Create(bytes, name) : E_OUTOFMEMORY;
    SysFreeString(name);
    BYTE* data = nullptr;
    if (SUCCEEDED(hr)) {
        hr = buffer->MapView(0, bytes, &data);
    }
    if (SUCCEEDED(hr)) {
        FormatRasterLayout(data, ullBlockSize, ullBlockCount);
        buffer->UnmapView(data);
        hr = LayOver(buffer);
    }
    buffer->Release();
    return hr;
}

HRESULT CRasterBlocks::putref_SharedBuffer(IUnknown* pBuffer) {
    if (pBuffer == nullptr) {
        ReleaseBuffer();
        return S_OK;
    }
    IVBuffer* buffer = nullptr;
    if (FAILED(pBuffer->QueryInterface(IID_IVBuffer, reinterpret_cast<void**>(&buffer)))) {
        return E_NOINTERFACE;
    }
    const HRESULT hr = LayOver(buffer);
    buffer->Release();
    return hr;
}

HRESULT CRasterBlocks::get_SharedBuffer(IUnknown** ppBuffer) {
    if (ppBuffer == nullptr) {
        return E_POINTER;
    }
    *ppBuffer = nullptr;
    if (m_buffer == nullptr) {
        return E_UNEXPECTED;
    }
    return m_buffer->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(ppBuffer));
}

HRESULT CRasterBlocks::MoveFirst() {
    if (!m_blocks) {
        return E_UNEXPECTED;
    }
    m_current = 0;
    return S_OK;
}

HRESULT CRasterBlocks::MoveNext() {
    if (!m_blocks) {
        return E_UNEXPECTED;
    }
    if (m_current + 1 >= m_blocks->BlockCount()) {
        return S_FALSE;
    }
    ++m_current;
    return S_OK;
}

HRESULT CRasterBlocks::MapBlock(ULONGLONG ullOffset, ULONGLONG ullSize, BYTE** ppBlock) {
    if (ppBlock == nullptr) {
        return E_POINTER;
    }
    *ppBlock = nullptr;
    if (!m_blocks) {
        return E_UNEXPECTED;
    }
    if (!krn_interfaces::RangeWithin(ullOffset, ullSize, m_blocks->BlockSize())) {
        return E_INVALIDARG;
    }
    *ppBlock = m_blocks->Block(m_current) + ullOffset;
    return S_OK;
}

HRESULT CRasterBlocks::UnmapBlock(BYTE* pBlock) {
    if (!m_blocks) {
        return E_UNEXPECTED;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(m_blocks->Block(m_current));
    const auto address = reinterpret_cast<std::uintptr_t>(pBlock);
    return address >= start && address - start <= m_blocks->BlockSize() ? S_OK : E_INVALIDARG;
}

HRESULT CRasterBlocks::get_BlockSize(ULONGLONG* pullBlockSize) {
    if (pullBlockSize == nullptr) {
        return E_POINTER;
    }
    *pullBlockSize = m_blocks ? m_blocks->BlockSize() : 0;
    return m_blocks ? S_OK : E_UNEXPECTED;
}

HRESULT CRasterBlocks::get_BlockCount(ULONGLONG* pullBlockCount) {
    if (pullBlockCount == nullptr) {
        return E_POINTER;
    }
    *pullBlockCount = m_blocks ? m_blocks->BlockCount() : 0;
    return m_blocks ? S_OK : E_UNEXPECTED;
}

HRESULT CRasterBlocks::get_BytesUsed(ULONGLONG* pullBytesUsed) {
    if (pullBytesUsed == nullptr) {
        return E_POINTER;
    }
    *pullBytesUsed = 0;
    if (!m_blocks) {
        return E_UNEXPECTED;
    }
    const std::uint64_t used = m_blocks->BytesUsed(m_current);
    if (used > m_blocks->BlockSize()) {
        return kUnsoundBuffer;
    }
    *pullBytesUsed = used;
    return S_OK;
}

HRESULT CRasterBlocks::put_BytesUsed(ULONGLONG ullBytesUsed) {
    if (!m_blocks) {
        return E_UNEXPECTED;
    }
    if (ullBytesUsed > m_blocks->BlockSize()) {
        return E_INVALIDARG;
    }
    m_blocks->SetBytesUsed(m_current, ullBytesUsed);
    return S_OK;
}

HRESULT CRasterBlocks::PutBlocksBoundary(LONG boundary) {
    if (!m_blocks) {
        return E_UNEXPECTED;
    }
    m_blocks->SetSessionBoundary(boundary);
    return S_OK;
}

HRESULT CRasterBlocks::GetBlocksBoundary(LONG* boundary) {
    if (boundary == nullptr) {
        return E_POINTER;
    }
    *boundary = m_blocks ? m_blocks->SessionBoundary() : 0;
    return m_blocks ? S_OK : E_UNEXPECTED;
}

HRESULT CRasterBlocks::put_FrontExtraData(const BYTE* pBytes, ULONG ulCount) {
    return SetBytes(pBytes, ulCount, &m_frontExtra);
}

HRESULT CRasterBlocks::put_BackExtraData(const BYTE* pBytes, ULONG ulCount) {
    return SetBytes(pBytes, ulCount, &m_backExtra);
}

HRESULT CRasterBlocks::get_FrontExtraData(SAFEARRAY** ppBytes) {
    return GetBytes(m_frontExtra, ppBytes);
}

HRESULT CRasterBlocks::get_BackExtraData(SAFEARRAY** ppBytes) {
    return GetBytes(m_backExtra, ppBytes);
}

HRESULT CRasterBlocks::GetField(RasterField field, LONG* value) {
    if (!m_blocks) {
        return E_UNEXPECTED;
    }
    *value = m_blocks->Field(m_current, field);
    return S_OK;
}

HRESULT CRasterBlocks::SetField(RasterField field, LONG value) {
    if (!m_blocks) {
        return E_UNEXPECTED;
    }
    m_blocks->SetField(m_current, field, value);
    return S_OK;
}

HRESULT CRasterBlocks::GetMetaDataText(std::u16string* text) {
    if (!m_blocks) {
        return E_UNEXPECTED;
    }
    const auto found = m_metaData.find(m_current);
    text->assign(found != m_metaData.end() ? found->second : std::u16string());
    return S_OK;
}

HRESULT CRasterBlocks::SetMetaDataText(std::u16string_view text) {
    if (!m_blocks) {
        return E_UNEXPECTED;
    }
    m_metaData[m_current].assign(text);
    return S_OK;
}

} // namespace rastermm
