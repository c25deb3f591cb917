// HalChunkSource: its raster blocks made; a page produced when no chunk is left, its chunks taken from the
// blocks and the Operation text's Results in order; and each chunk handed on in its mapped block.
#include "tools/krnscan/HalChunkSource.h"

#include "interfaces/ScanLLD.h"
#include "platform/text/unicode.h"
#include "platform/win32.h"
#include "tools/krnscan/HalFailure.h"
#include "tools/krnscan/OperationResults.h"
#include "tools/krnscan/SideReader.h"

namespace krnscan {
namespace {

template <class T> void Release(T*& pObject) {
    if (pObject != nullptr) {
        pObject->Release();
        pObject = nullptr;
    }
}

} // namespace

std::unique_ptr<HalChunkSource> HalChunkSource::Make(HalScanner& scanner, ULONGLONG ullBlockCount,
                                                     std::string* error) {
    IRasterBlocks* pBlocks = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_RasterBlocks, nullptr, CLSCTX_ALL, IID_IRasterBlocks,
                                  reinterpret_cast<void**>(&pBlocks));
    if (SUCCEEDED(hr)) {
        hr = pBlocks->AllocateBlocks(kChunkLimit, ullBlockCount);
    }
    if (FAILED(hr)) {
        Release(pBlocks);
        *error = "the raster blocks cannot be made: is the raster memory manager installed?";
        return nullptr;
    }
    return std::unique_ptr<HalChunkSource>(new HalChunkSource(scanner, pBlocks));
}

HalChunkSource::~HalChunkSource() {
    Unmap();
    Release(m_pBlocks);
}

void HalChunkSource::Unmap() {
    if (m_pbyMapped != nullptr) {
        m_pBlocks->UnmapBlock(m_pbyMapped);
        m_pbyMapped = nullptr;
        // The chunk's block is done with: the next chunk is in the next block.
        m_pBlocks->MoveNext();
    }
}

DriverAnswer HalChunkSource::Read(BYTE* /*pbyBuffer*/, SIZE_T stCapacity, DriverChunk* chunk) {
    Unmap();
    if (m_chunks.empty() && m_pending.Ok() && !m_bEnded) {
        m_pending = ProducePage();
    }
    if (m_chunks.empty()) {
        if (!m_pending.Ok()) {
            return m_pending;
        }
        // The job ended without a chunk of its own that says so.
        chunk->stBytes = 0;
        chunk->dwBoundary = kBoundaryJobEnd;
        return {};
    }
    Chunk& next = m_chunks.front();
    if (next.ullBytes > stCapacity) {
        return {0x8002, u"the HAL delivered a chunk larger than any the driver hands out"};
    }
    if (next.ullBytes != 0) {
        if (FAILED(m_pBlocks->MapBlock(0, next.ullBytes, &m_pbyMapped)) || m_pbyMapped == nullptr) {
            m_pbyMapped = nullptr;
            return {0x8002, u"the HAL's raster block cannot be mapped"};
        }
    } else {
        m_pBlocks->MoveNext();
    }
    chunk->stBytes = static_cast<SIZE_T>(next.ullBytes);
    chunk->pbyData = m_pbyMapped;
    chunk->dwBoundary = next.dwBoundary;
    chunk->meta = std::move(next.meta);
    m_chunks.pop_front();
    return {};
}

DriverAnswer HalChunkSource::ProducePage() {
    IRasterBlock* pDescriptor = nullptr;
    if (FAILED(m_pBlocks->QueryInterface(IID_IRasterBlock, reinterpret_cast<void**>(&pDescriptor)))) {
        return {0x8002, u"the raster blocks have no descriptor"};
    }
    // The blocks and the metadata start empty, so that nothing of the page before is taken for
    // this one's: a Produce that fails before it reads hands back no text at all. The metadata
    // text goes to the block current when the read returns: it is taken before the walk.
    HRESULT hrMove = m_pBlocks->MoveFirst();
    while (hrMove == S_OK) {
        m_pBlocks->put_BytesUsed(0);
        pDescriptor->put_SessionBoundary(0);
        hrMove = m_pBlocks->MoveNext();
    }
    m_pBlocks->put_SessionBoundary(0);
    BSTR strEmpty = SysAllocString(u"");
    pDescriptor->put_MetaData(strEmpty);
    SysFreeString(strEmpty);
    const HRESULT hr = m_scanner.Produce(m_pBlocks);
    BSTR strOperation = nullptr;
    pDescriptor->get_MetaData(&strOperation);
    const std::u16string operation(strOperation != nullptr ? strOperation : u"", SysStringLen(strOperation));
    SysFreeString(strOperation);

    // When the Produce failed, the last Result that is no chunk's is the driver's answer to the
    // Read that failed.
    OperationResults results = ReadOperationResults(operation, FAILED(hr));
    std::vector<std::optional<ChunkMetadata>>& metas = results.metas;
    const std::string& metaError = results.metaError;
    const bool bDriverFailed = results.driverAnswer.has_value();
    DriverAnswer answer = bDriverFailed ? DriverFailure(*results.driverAnswer, hr) : DriverAnswer{};

    hrMove = m_pBlocks->MoveFirst();
    for (std::optional<ChunkMetadata>& meta : metas) {
        if (hrMove != S_OK) {
            answer = {0x8002, u"the HAL reported more chunks than its blocks hold"};
            break;
        }
        if (!meta) {
            answer = {0x8002, platform::Utf8ToUtf16(metaError)};
            break;
        }
        Chunk chunk;
        LONG lBoundary = 0;
        m_pBlocks->get_BytesUsed(&chunk.ullBytes);
        pDescriptor->get_SessionBoundary(&lBoundary);
        chunk.meta = std::move(*meta);
        chunk.dwBoundary = static_cast<DWORD>(lBoundary);
        m_bEnded |= chunk.dwBoundary == kBoundaryJobEnd;
        m_chunks.push_back(std::move(chunk));
        hrMove = m_pBlocks->MoveNext();
    }
    pDescriptor->Release();
    // The chunks are handed on from the first block.
    m_pBlocks->MoveFirst();
    if (answer.Ok() && FAILED(hr) && !bDriverFailed) {
        return HalFailure(hr, "the HAL's Produce");
    }
    if (answer.Ok() && metas.empty() && !m_bEnded) {
        return {0x8002, u"the HAL delivered no image data"};
    }
    return answer;
}

} // namespace krnscan
