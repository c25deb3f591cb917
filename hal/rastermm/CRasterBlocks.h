// RasterBlocks: blocks over a shared buffer, laid out here (AllocateBlocks) or by another process
// (SharedBuffer), with the current block's descriptor served as IRasterBlock. The geometry is this
// object's own copy, taken once when the buffer is attached; the filled-byte counts, descriptors
// and the session boundary live in the buffer.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "hal/rastermm/RasterBlockFace.h"
#include "hal/rastermm/RasterBlocksLayout.h"
#include "interfaces/RasterMemoryManager.h"
#include "platform/ole32/com_object.h"

namespace rastermm {

// IRasterBlocks with the blocks' SessionBoundary under names of its own: IRasterBlock, which the
// same object serves, has a SessionBoundary of the same signature for the current block.
class RasterBlocksFace : public IRasterBlocks {
public:
    HRESULT STDMETHODCALLTYPE put_SessionBoundary(LONG lBoundary) override {
        return PutBlocksBoundary(lBoundary);
    }
    HRESULT STDMETHODCALLTYPE get_SessionBoundary(LONG* plBoundary) override {
        return GetBlocksBoundary(plBoundary);
    }

protected:
    virtual ~RasterBlocksFace() = default;
    virtual HRESULT PutBlocksBoundary(LONG boundary) = 0;
    virtual HRESULT GetBlocksBoundary(LONG* boundary) = 0;
};

class CRasterBlocks : public RasterBlocksFace, public RasterBlockFace, public platform::ComObjectRoot {
public:
    ~CRasterBlocks() override;

    HRESULT STDMETHODCALLTYPE AllocateBlocks(ULONGLONG ullBlockSize, ULONGLONG ullBlockCount) override;
    HRESULT STDMETHODCALLTYPE MoveFirst() override;
    HRESULT STDMETHODCALLTYPE MoveNext() override;
    HRESULT STDMETHODCALLTYPE MapBlock(ULONGLONG ullOffset, ULONGLONG ullSize, BYTE** ppBlock) override;
    HRESULT STDMETHODCALLTYPE UnmapBlock(BYTE* pBlock) override;
    HRESULT STDMETHODCALLTYPE putref_SharedBuffer(IUnknown* pBuffer) override;
    HRESULT STDMETHODCALLTYPE get_SharedBuffer(IUnknown** ppBuffer) override;
    HRESULT STDMETHODCALLTYPE get_BlockSize(ULONGLONG* pullBlockSize) override;
    HRESULT STDMETHODCALLTYPE get_BlockCount(ULONGLONG* pullBlockCount) override;
    HRESULT STDMETHODCALLTYPE get_BytesUsed(ULONGLONG* pullBytesUsed) override;
    HRESULT STDMETHODCALLTYPE put_BytesUsed(ULONGLONG ullBytesUsed) override;
    HRESULT STDMETHODCALLTYPE put_FrontExtraData(const BYTE* pBytes, ULONG ulCount) override;
    HRESULT STDMETHODCALLTYPE put_BackExtraData(const BYTE* pBytes, ULONG ulCount) override;
    HRESULT STDMETHODCALLTYPE get_FrontExtraData(SAFEARRAY** ppBytes) override;
    HRESULT STDMETHODCALLTYPE get_BackExtraData(SAFEARRAY** ppBytes) override;

protected:
    void* FindInterface(REFIID riid) override;

    HRESULT PutBlocksBoundary(LONG boundary) override;
    HRESULT GetBlocksBoundary(LONG* boundary) override;

    HRESULT GetField(RasterField field, LONG* value) override;
    HRESULT SetField(RasterField field, LONG value) override;
    HRESULT GetMetaDataText(std::u16string* text) override;
    HRESULT SetMetaDataText(std::u16string_view text) override;

private:
    // Lays the blocks over the buffer as its data say; kUnsoundBuffer when they are not sound.
    HRESULT LayOver(IVBuffer* buffer);
    void ReleaseBuffer();

    IVBuffer* m_buffer = nullptr;
    std::optional<SharedRasterBlocks> m_blocks;
    std::uint64_t m_current = 0;
    std::map<std::uint64_t, std::u16string> m_metaData;
    std::vector<BYTE> m_frontExtra;
    std::vector<BYTE> m_backExtra;
};

} // namespace rastermm
