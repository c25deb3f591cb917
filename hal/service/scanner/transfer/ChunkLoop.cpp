// The block and chunk loops of a Read: the driver writes each chunk straight into the mapped
// region of the current block, and the chunk's metadata becomes the block's descriptor.
#include <limits>
#include <string_view>

#include "hal/service/scanner/connection/LLDBinding.h"
#include "hal/service/scanner/control/HALLimits.h"
#include "hal/service/scanner/transfer/CopyMetaToRasterBlock.h"
#include "hal/service/scanner/transfer/RasterTransfer.h"
#include "interfaces/ChunkMetadataPaths.h"
#include "interfaces/MetaDataHeader.h"
#include "interfaces/ScanLLD.h"
#include "platform/ole32/activation.h"
#include "support/log/LogLine.h"
#include "support/log/TraceText.h"
#include "support/xmlstore/MSXML6StoreSTL.h"

namespace {

// The lines a two-sided block must still have room for, when the metadata names none.
constexpr int kDefaultLinesPerSide = 16;

} // namespace

// Fills block after block until the driver reports a boundary of at least lLevel or a step answers
// something other than S_OK, which is handed back as it is. m_lBoundary starts at -1, so a
// boundary left from before cannot end this call.
HRESULT CRasterTransfer::ReadBlocks(LONG lLevel) {
    HRESULT hr = S_OK;
    m_lBoundary = -1;
    for (;;) {
        ULONGLONG ullBlockSize = 0;
        hr = m_pBlocks->get_BlockSize(&ullBlockSize);
        // The room left is counted in signed 64 bits; a larger block size is refused here, before
        // the cast below could make it negative.
        if (SUCCEEDED(hr) &&
            ullBlockSize > static_cast<ULONGLONG>(std::numeric_limits<std::int64_t>::max())) {
            hr = E_INVALIDARG;
        }
        if (SUCCEEDED(hr)) {
            hr = m_pBlocks->put_BytesUsed(0);
        }
        if (FAILED(hr)) {
            return hr;
        }
        std::int64_t llRemaining = static_cast<std::int64_t>(ullBlockSize);
        bool bFirst = true;
        bool bSameBlock = true;
        while (hr == S_OK && bSameBlock) {
            hr = ReadChunk(&llRemaining, &bFirst, &bSameBlock);
        }
        if (hr != S_OK || m_lBoundary >= lLevel) {
            return hr;
        }
        hr = m_pBlocks->MoveNext();
        if (hr != S_OK) {
            return hr;
        }
    }
}

// Takes one chunk through a fixed order: the driver's bytes, its metadata into the result store,
// the descriptor from that store, then the record on the blocks. Later steps read what earlier
// ones left in the store and the descriptor, so they cannot change places. Every early return
// leaves *pbSameBlock false.
HRESULT CRasterTransfer::ReadChunk(std::int64_t* pllRemaining, bool* pbFirst, bool* pbSameBlock) {
    *pbSameBlock = false;
    if (const HRESULT hr = CallerGoesOn(); hr != S_OK) {
        return hr;
    }
    std::int64_t llBytes = 0;
    CComBSTR bstrMeta;
    if (const HRESULT hr = ReadIntoBlock(*pllRemaining, &llBytes, bstrMeta); hr != S_OK) {
        return hr;
    }
    if (const HRESULT hr = TakeChunkMetaData(bstrMeta); hr != S_OK) {
        return hr;
    }
    if (const HRESULT hr = FillDescriptor(*pbFirst); hr != S_OK) {
        return hr;
    }
    *pbFirst = false;
    *pllRemaining -= llBytes;

    LONG lSide = kRasterValueUnknown;
    m_pDescriptor->get_Side(&lSide);
    // Zeroing the room closes the block, so a following chunk goes into the next one.
    if (lSide == kSideBoth && !RoomForBothSides(*pllRemaining)) {
        *pllRemaining = 0;
    }
    if (const HRESULT hr = RecordChunk(); hr != S_OK) {
        return hr;
    }
    // The argument is evaluated first, so the background is fetched while the store still holds
    // this chunk's Result. An empty chunk also ends the block, even with room left.
    const HRESULT hr = EmptyChunksCheck(llBytes, ReadBackgroundDataOnce());
    *pbSameBlock =
        m_lBoundary == kBoundaryInsideSide && lSide == kSideBoth && *pllRemaining != 0 && llBytes != 0;
    return hr;
}

HRESULT CRasterTransfer::CallerGoesOn() {
    // A client that has gone since the last chunk is told nothing more, nor is a stopping service
    // kept waiting for the end of the job.
    if (m_uChunks++ == 0 || !m_context.checkCaller) {
        // The first chunk is read without asking; the count goes up whether or not a check was
        // supplied.
        return S_OK;
    }
    return m_context.checkCaller();
}

// Maps the block from its used bytes onwards, lets the driver write there and adds the count to
// BytesUsed. In a block of 1000 bytes with 600 used, llRoom is 400 and the chunk starts at offset
// 600.
HRESULT CRasterTransfer::ReadIntoBlock(std::int64_t llRoom, std::int64_t* pllBytes, CComBSTR& bstrMeta) {
    ULONGLONG ullUsed = 0;
    HRESULT hr = m_pBlocks->get_BytesUsed(&ullUsed);
    BYTE* pbyChunk = nullptr;
    if (SUCCEEDED(hr)) {
        hr = m_pBlocks->MapBlock(ullUsed, static_cast<ULONGLONG>(llRoom), &pbyChunk);
    }
    if (FAILED(hr) || pbyChunk == nullptr) {
        KRN_LOG_ERROR(m_context.log, u"raw_Read failed to map the current RasterBlock");
        return E_OUTOFMEMORY;
    }
    // stBytes goes in as the room and comes back as the count. The boundary goes in too, with the
    // last chunk's value, or -1 before the first.
    SIZE_T stBytes = static_cast<SIZE_T>(llRoom);
    DWORD dwBoundary = static_cast<DWORD>(m_lBoundary);
    const bool bRead =
        m_context.lld.ReadEntry()(m_context.pvDevHandle, pbyChunk, &stBytes, &bstrMeta, &dwBoundary) != 0;
    m_lBoundary = static_cast<LONG>(dwBoundary);
    // Unmapped before the outcome is looked at, so that each return below leaves no mapping
    // behind.
    m_pBlocks->UnmapBlock(pbyChunk);
    if (!bRead) {
        ReportResult(bstrMeta);
        m_pBlocksDescriptor->put_SessionBoundary(m_lBoundary);
        m_pBlocks->put_SessionBoundary(m_lBoundary);
        return E_FAIL;
    }
    // The driver writes at most the room it was given; a count above it is not believed.
    if (stBytes > static_cast<SIZE_T>(llRoom)) {
        KRN_LOG_ERROR(m_context.log,
                      u"raw_Read the LLD reported more bytes than the RasterBlock had room for");
        // BytesUsed still has its value from before this chunk: with 400 bytes of room, a report
        // of 401 ends here.
        return E_FAIL;
    }
    *pllBytes = static_cast<std::int64_t>(stBytes);
    hr = m_pBlocks->put_BytesUsed(ullUsed + static_cast<ULONGLONG>(*pllBytes));
    // Other success codes become S_OK, because ReadChunk stops at anything else.
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CRasterTransfer::TakeChunkMetaData(BSTR bstrMeta) {
    if (!KeepChunkMetaData(bstrMeta)) {
        KRN_LOG_ERROR(m_context.log, u"raw_Read failed to parse LLD meta data");
        return E_FAIL;
    }
    if (m_pMeta == nullptr) {
        return S_OK;
    }
    // A call whose metadata can no longer be handed back stops at this chunk.
    std::uint64_t ullNeeded = 0;
    if (!krn_interfaces::MetaDataBytes(m_ullMetaCharacters, m_Background.size(), &ullNeeded)) {
        ullNeeded = UINT64_MAX;
    }
    return MetaDataFitsCheck(ullNeeded);
}

HRESULT CRasterTransfer::FillDescriptor(bool bFirst) {
    // Created once and then reused: a later chunk of the same block adds its lines to the count
    // the descriptor still holds.
    if (m_pDescriptor == nullptr) {
        const HRESULT hr = CoCreateInstance(CLSID_RasterBlock, nullptr, CLSCTX_ALL, IID_IRasterBlock,
                                            reinterpret_cast<void**>(&m_pDescriptor));
        if (FAILED(hr)) {
            KRN_LOG_ERROR(m_context.log, u"raw_Read failed to create RasterBlock Descriptor");
            return hr;
        }
    }
    HRESULT hrCopy = S_OK;
    if (!CopyMetaToRasterBlock(m_context.resultStore, m_pDescriptor, bFirst, m_context.log, &hrCopy)) {
        KRN_LOG_ERROR(m_context.log, u"raw_Read failed to copy the meta data to a RasterBlock Descriptor");
        return FAILED(hrCopy) ? hrCopy : E_FAIL;
    }
    return S_OK;
}

// The descriptor must be filled first, since BytesPerLine comes from it. With 300 bytes per line
// and no lines named, the need is 16 * 300 * 2 = 9600: 9600 bytes left are enough, 9599 are not.
bool CRasterTransfer::RoomForBothSides(std::int64_t llRemaining) {
    const std::int64_t llLinesPerSide =
        m_context.resultStore.GetIntAt(metadata_paths::kLinesPerSide, kDefaultLinesPerSide);
    LONG lBytesPerLine = 0;
    m_pDescriptor->get_BytesPerLine(&lBytesPerLine);
    return llRemaining >= llLinesPerSide * lBytesPerLine * 2;
}

HRESULT CRasterTransfer::RecordChunk() {
    // Set before CopyFrom, so that the copy is taken from a descriptor that already carries the
    // boundary.
    m_pDescriptor->put_SessionBoundary(m_lBoundary);
    const HRESULT hr = m_pBlocksDescriptor->CopyFrom(m_pDescriptor);
    if (hr != S_OK) {
        KRN_LOG_ERROR(m_context.log, u"raw_Read failed to copy the RasterBlock Descriptor");
        return hr;
    }
    m_pBlocks->put_SessionBoundary(m_lBoundary);
    return S_OK;
}

// A missing ImageFromTheStream counts as 1, so leaving it out does not prevent the fetch.
// ReadBackgroundData sets its flag before calling the driver, so a failed fetch is not tried
// again.
HRESULT CRasterTransfer::ReadBackgroundDataOnce() {
    LONG lLineOffset = -1;
    m_pDescriptor->get_LineOffset(&lLineOffset);
    if (m_bBackgroundRead || lLineOffset != 0 ||
        m_context.resultStore.GetIntAt(metadata_paths::kImageFromTheStream, 1) != 1) {
        return S_OK;
    }
    return ReadBackgroundData();
}

// A chunk with bytes sets the count back to 0. The count moves even when hr is already a failure,
// and that failure is returned in place of the empty-chunk error.
HRESULT CRasterTransfer::EmptyChunksCheck(std::int64_t llBytes, HRESULT hr) {
    // A driver that keeps answering without bytes is not asked for ever.
    m_uEmptyChunks = llBytes == 0 ? m_uEmptyChunks + 1 : 0;
    if (hr == S_OK && m_uEmptyChunks >= kMaxEmptyChunks) {
        KRN_LOG_ERROR(m_context.log, u"raw_Read the LLD returned %d chunks without bytes in a row",
                      m_uEmptyChunks);
        return E_FAIL;
    }
    return hr;
}

bool CRasterTransfer::KeepChunkMetaData(BSTR bstrMeta) {
    MSXML6StoreSTL& result = m_context.resultStore;
    if (bstrMeta == nullptr || !result.LoadXML(bstrMeta) || !result.GoRoot()) {
        return false;
    }
    m_ullMetaCharacters += SysStringLen(bstrMeta);
    return m_Operation.Append(std::u16string_view(bstrMeta, SysStringLen(bstrMeta)), result);
}

// Null or unloadable text leaves the descriptor's error code as it was. Append's answer is not
// looked at, so the code is reported even when the text could not be kept.
void CRasterTransfer::ReportResult(BSTR bstrResult) {
    MSXML6StoreSTL& result = m_context.resultStore;
    if (bstrResult == nullptr || !result.LoadXML(bstrResult) || !result.GoRoot()) {
        return;
    }
    m_ullMetaCharacters += SysStringLen(bstrResult);
    m_Operation.Append(std::u16string_view(bstrResult, SysStringLen(bstrResult)), result);
    result.GoRoot();
    // A Result that names no code counts as error 1. A code of 32776 is logged as 0x00008008.
    const LONG lError = result.GetIntAt(metadata_paths::kErrorCode, 1);
    m_pBlocksDescriptor->put_ErrorCode(lError);
    if (LogLevelOn(m_context.log, LogWord::Feature, LogEntryError)) {
        std::u16string strDescription;
        result.GetTextAt(metadata_paths::kDescription, strDescription);
        m_context.log._LogFmtError(u"raw_Read failed to read from the LLD: Error=0x%08X Description=%s",
                                   static_cast<unsigned>(lError), strDescription.c_str());
    }
}
