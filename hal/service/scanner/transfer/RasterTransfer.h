// One IKRNHAL Read: the client's raster buffer and metadata buffer opened by name, raster blocks
// laid over the raster buffer, the driver's Read writing each chunk straight into the current
// block, one descriptor per chunk, and at the end the call's metadata with the scanner's
// background data in the metadata buffer.
//
// The object holds what one call makes and releases all of it when it goes. Everything in the
// two buffers is memory the client can write at any time: sizes are taken from the raster memory
// manager (which checks them against the platform's), kept here in signed 64-bit, and nothing
// read back from the buffers decides how much is written.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "hal/service/scanner/transfer/OperationText.h"
#include "interfaces/RasterMemoryManagerPtrs.h"
#include "platform/atl/ccombstr.h"
#include "platform/win32.h"

class CLLDBinding;
class CRasterBufferCache;
class CLogClient;
class MSXML6StoreSTL;

// What the transfer needs of its scanner object.
struct RasterTransferContext {
    CLogClient& log;
    const CLLDBinding& lld;
    void* pvDevHandle;
    MSXML6StoreSTL& resultStore;
    MSXML6StoreSTL& operationStore;
    // The client buffers, attached by name.
    CRasterBufferCache& buffers;
    // Asked between chunks: S_OK to read on, or the failure that ends the call (the client has
    // gone, the service is stopping).
    std::function<HRESULT()> checkCaller;
};

class CRasterTransfer {
public:
    explicit CRasterTransfer(const RasterTransferContext& context)
        : m_context(context), m_Operation(context.operationStore) {}
    CRasterTransfer(const CRasterTransfer&) = delete;
    CRasterTransfer& operator=(const CRasterTransfer&) = delete;

    // The per-call memory-manager objects, and the two buffers attached by name as the caller
    // could attach them (kept by the scanner object from call to call); pszMetaName null for no
    // metadata buffer.
    HRESULT CreateObjects(BSTR strRasterName, const WCHAR* pszMetaName);
    // The raster buffer given to the raster blocks, their descriptor interface, the first block.
    HRESULT LayBlocks();
    // The block loop, up to a chunk whose boundary reaches lLevel.
    HRESULT ReadBlocks(LONG lLevel);
    // The call's metadata and background data into the metadata buffer, when there is one; hr is
    // the call's result so far, the answer the result after writing.
    HRESULT WriteMetaData(HRESULT hr);

    // What the call read: for the trace and for the caller's end-of-job handling.
    LONG LastBoundary() const { return m_lBoundary; }

private:
    // One chunk into the current block at its fill position; *pbSameBlock: the next chunk goes
    // into this block too.
    HRESULT ReadChunk(std::int64_t* pllRemaining, bool* pbFirst, bool* pbSameBlock);
    // The steps of a chunk, each S_OK or the failure that ends the call. Between chunks: whether
    // the caller is still there and the service goes on.
    HRESULT CallerGoesOn();
    // The driver's Read into the current block at its fill position, with at most llRoom bytes;
    // *pllBytes the bytes it wrote, the block's filled bytes counted.
    HRESULT ReadIntoBlock(std::int64_t llRoom, std::int64_t* pllBytes, CComBSTR& bstrMeta);
    // The chunk's metadata loaded and kept for the metadata buffer, which must still hold it.
    HRESULT TakeChunkMetaData(BSTR bstrMeta);
    // The chunk's descriptor filled from the loaded metadata (made the first time).
    HRESULT FillDescriptor(bool bFirst);
    // Whether a block of both sides still has room for the lines the metadata names, twice.
    bool RoomForBothSides(std::int64_t llRemaining);
    // The chunk's descriptor and boundary into the raster blocks.
    HRESULT RecordChunk();
    // The background data for the first chunk that starts an image from the stream.
    HRESULT ReadBackgroundDataOnce();
    // hr, or the failure of a driver that has answered too many times in a row without bytes.
    HRESULT EmptyChunksCheck(std::int64_t llBytes, HRESULT hr);
    // The driver's Result of a failed call into the Operation document and the blocks' descriptor.
    void ReportResult(BSTR bstrResult);
    // The background data, at most once per call; S_OK or the failure that ends the call.
    HRESULT ReadBackgroundData();
    // Parses a chunk's metadata and appends it to the call's Operation text; false when it is not
    // a document.
    bool KeepChunkMetaData(BSTR bstrMeta);
    HRESULT MetaDataFitsCheck(std::uint64_t ullBytes);
    // A header nobody can take for one: written when no header of this call will be.
    void ClearMetaDataHeader();

    RasterTransferContext m_context;
    // The Results of the call, for the metadata buffer.
    COperationText m_Operation;
    // Released in the reverse order: the descriptors before the blocks, the buffers last.
    IVBufferPtr m_pRaster;
    IVBufferPtr m_pMeta;
    ULONGLONG m_ullMetaSize = 0;
    IRasterBlocksPtr m_pBlocks;
    IRasterBlockPtr m_pBlocksDescriptor;
    IRasterBlockPtr m_pDescriptor;
    std::vector<BYTE> m_Background;
    bool m_bBackgroundRead = false;
    LONG m_lBoundary = -1;
    // Chunks asked of the driver, and consecutive chunks that brought no bytes.
    unsigned m_uChunks = 0;
    unsigned m_uEmptyChunks = 0;
    // The metadata text kept so far in UTF-16 units, as the driver gave it: what the metadata
    // buffer must at least hold.
    std::uint64_t m_ullMetaCharacters = 0;
};
